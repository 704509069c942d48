// The overlay redraws of GameDoObj: grass and oil share one tile layer over the board.
#include "board/GameControl.h"
#include "board/MapGround.h"
#include "board/rules/GameDoObj.h"

void GameDoObj::JihuoBorad() {
    GameControl* gc = gameControl;
    gc->m_grassGround->JihuoBorad(gc->Row_InMap, gc->Col_InMap, gc->GrassBg_Arr);
}

void GameDoObj::JihuoOilBorad() {
    GameControl* gc = gameControl;
    gc->m_grassGround->SetTileSet("m3game/map/oil");
    gc->m_grassGround->JihuoBorad(gc->Row_InMap, gc->Col_InMap, gc->OilBg_Arr);
}
