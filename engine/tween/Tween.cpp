#include "engine/tween/Tween.h"

// Placeholder bodies so code written against the header links; the tween manager replaces them.
namespace engine {

float EaseValue(Ease, float t, float) { return t; }

Tween Tween::SetEase(Ease, float) const { return *this; }
Tween Tween::SetDelay(double) const { return *this; }
Tween Tween::SetLoops(int, LoopType) const { return *this; }
Tween Tween::SetRelative(bool) const { return *this; }
Tween Tween::From() const { return *this; }
Tween Tween::SetOwner(const void*) const { return *this; }
Tween Tween::OnStart(std::function<void()>) const { return *this; }
Tween Tween::OnComplete(std::function<void()>) const { return *this; }
void Tween::Kill(bool) const {}
bool Tween::IsActive() const { return false; }
bool Tween::IsPlaying() const { return false; }
double Tween::Duration(bool) const { return 0; }

TweenSequence TweenSequence::Append(const Tween&) const { return *this; }
TweenSequence TweenSequence::Join(const Tween&) const { return *this; }
TweenSequence TweenSequence::Insert(double, const Tween&) const { return *this; }
TweenSequence TweenSequence::AppendInterval(double) const { return *this; }
TweenSequence TweenSequence::AppendCallback(std::function<void()>) const { return *this; }
TweenSequence TweenSequence::InsertCallback(double, std::function<void()>) const { return *this; }
TweenSequence TweenSequence::SetDelay(double) const { return *this; }
TweenSequence TweenSequence::SetLoops(int, LoopType) const { return *this; }
TweenSequence TweenSequence::SetOwner(const void*) const { return *this; }
TweenSequence TweenSequence::OnStart(std::function<void()>) const { return *this; }
TweenSequence TweenSequence::OnComplete(std::function<void()>) const { return *this; }
TweenSequence Sequence(const void*) { return {}; }

Tween DOLocalMove(Node*, Vec2, double) { return {}; }
Tween DOLocalMoveX(Node*, float, double) { return {}; }
Tween DOLocalMoveY(Node*, float, double) { return {}; }
Tween DOLocalMoveBy(Node*, Vec2, double) { return {}; }
Tween DOAnchorPos(Node*, Vec2, double) { return {}; }
Tween DOAnchorPosX(Node*, float, double) { return {}; }
Tween DOAnchorPosY(Node*, float, double) { return {}; }
Tween DOAnchorPosBy(Node*, Vec2, double) { return {}; }
Tween DOMove(Node*, Vec2, double) { return {}; }
Tween DOMoveX(Node*, float, double) { return {}; }
Tween DOMoveY(Node*, float, double) { return {}; }
Tween DOLocalJump(Node*, Vec2, float, int, double) { return {}; }
Tween DOJumpAnchorPos(Node*, Vec2, float, int, double) { return {}; }
Tween DOJump(Node*, Vec2, float, int, double) { return {}; }
Tween DOLocalPath(Node*, std::vector<Vec2>, double, PathType) { return {}; }
Tween DOPath(Node*, std::vector<Vec2>, double, PathType) { return {}; }
Tween DOScale(Node*, float, double) { return {}; }
Tween DOScale(Node*, Vec2, double) { return {}; }
Tween DOScaleX(Node*, float, double) { return {}; }
Tween DOScaleY(Node*, float, double) { return {}; }
Tween DORotate(Node*, float, double) { return {}; }
Tween DORotateBy(Node*, float, double) { return {}; }
Tween DOPunchRotation(Node*, float, double, int, float) { return {}; }
Tween DOFade(Node*, float, double) { return {}; }
Tween DOGroupFade(Node*, float, double) { return {}; }
Tween DOColor(Node*, Color, double) { return {}; }
Tween DOFillAmount(Picture*, float, double) { return {}; }
Tween DONormalizedPos(ScrollView*, float, double) { return {}; }
Tween DOTo(std::function<float()>, std::function<void(float)>, float, double) { return {}; }
int DOKill(const void*, bool) { return 0; }

void Tweens::ApplyFrame() {}
void Tweens::KillAll(bool) {}
size_t Tweens::ActiveCount() { return 0; }
bool Tweens::IsTweening(const void*) { return false; }

}  // namespace engine
