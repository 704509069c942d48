#pragma once
// Every value a node shows through its interface, a picture's too, and its children's in order, as text: two
// nodes that must be alike compare as two strings, and a failure prints the first value that differs.
#include <sstream>
#include <string>

#include "engine/scene/Node.h"
#include "engine/scene/Widgets.h"

namespace testsupport {

inline std::string NodeValues(const engine::Node& n, const std::string& indent = "") {
    std::ostringstream o;
    auto v2 = [&](const char* name, engine::Vec2 v) { o << ' ' << name << '(' << v.x << ',' << v.y << ')'; };
    const engine::Color c = n.GetColor();
    o << indent << n.Name();
    v2("pos", n.Position());
    v2("scale", n.Scale());
    v2("pivot", n.Pivot());
    v2("size", n.SizeDelta());
    v2("amin", n.AnchorMin());
    v2("amax", n.AnchorMax());
    o << " rot " << n.Rotation() << " color(" << c.r << ',' << c.g << ',' << c.b << ',' << c.a << ") alpha "
      << n.GroupAlpha() << " active " << n.ActiveSelf() << " raycast " << n.RaycastTarget() << " clip "
      << n.ClipsChildren() << " drawScale " << n.DrawScale() << " destroyed " << n.IsDestroyed()
      << " handlers " << bool(n.onPointerDown) << bool(n.onPointerUp) << bool(n.onBeginDrag) << bool(n.onDrag)
      << bool(n.onEndDrag) << bool(n.onClick) << " alive " << *n.AliveToken().lock();
    if (const auto* p = dynamic_cast<const engine::Picture*>(&n))
        o << " key '" << p->Key() << "' fill " << p->FillAmount() << '/'
          << static_cast<int>(p->GetFillMethod()) << '/' << p->FillOrigin() << " flip " << p->FlipX()
          << p->FlipY() << " slice " << p->SliceBorder() << " alphaHit " << p->AlphaHitThreshold();
    o << '\n';
    for (const auto& child : n.Children()) o << NodeValues(*child, indent + "  ");
    return o.str();
}

}  // namespace testsupport
