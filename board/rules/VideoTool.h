#pragma once
// The video booster: a button offered when ten moves are left; watching a rewarded advert to the end grants
// its reward (a fly piece). It wraps the screen's button "rightDock/videoTool", hidden when the board starts.
#include <functional>
#include <memory>

namespace engine {
class Button;
}
class GameControl;

class VideoTool {
  public:
    // Takes over `button` (its click starts the advert) and hides it.
    VideoTool(GameControl* control, engine::Button* button);
    ~VideoTool();
    VideoTool(const VideoTool&) = delete;
    VideoTool& operator=(const VideoTool&) = delete;

    GameControl* gameControl;          // the board it serves
    engine::Button* button = nullptr;  // the button on the screen
    std::function<void()> callback;    // what a watched advert grants

    // The player pressed the button: asks for a rewarded advert (only while the board takes input).
    void OnVideoClick();
    // Sets what a watched advert grants.
    void SetCallback(std::function<void()> action);
    // Shows the button with a pop (ten moves left).
    void Pop();
    // The advert was watched to the end: the reward follows 0.02 s later and the button hides.
    void onCompleteCallBack();
    // The advert was closed before its end: nothing is granted.
    void onCloseCallBack();

  private:
    std::weak_ptr<const bool> m_buttonAlive;
    bool Alive() const;
};
