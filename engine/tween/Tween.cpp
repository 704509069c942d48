#include "engine/tween/Tween.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <string>

#include "engine/scene/Node.h"
#include "engine/scene/Widgets.h"
#include "engine/time/OwnerTies.h"
#include "engine/time/Scheduler.h"
#include "engine/util/Log.h"
#include "engine/util/PointerMap.h"

namespace engine {
namespace {

// ---------------------------------------------------------------------------------------------------------
// The model. A tween is a tree of tracks: a leaf animates one property, an inner track is a sequence whose
// items sit at fixed times on its timeline. Every track has a cycle (one loop) and a loop count.
// ---------------------------------------------------------------------------------------------------------

enum class Kind : uint8_t {
    Position,  // anchored position, or world position when `world`
    Scale,
    Rotation,
    Alpha,
    Color,
    GroupAlpha,
    Fill,
    Scroll,
    Value,
    Jump,
    Path,
    Punch,
};

// Data only some kinds need, kept out of line so plain tweens stay small.
struct Extra {
    std::function<float()> get;
    std::function<void(float)> set;
    float height = 0;
    int jumps = 1;
    PathType pathType = PathType::CatmullRom;
    std::vector<Vec2> points;   // path: the start followed by the given points once started
    std::vector<float> lengths;  // path: arc length at each sample, from 0
    std::vector<float> swings;   // punch: offset reached at the end of each swing
    std::vector<float> ends;     // punch: linear progress at the end of each swing
};

constexpr int kPathSamples = 16;  // samples per path segment for the even-speed table

struct Prop {
    Kind kind = Kind::Position;
    uint8_t mask = 3;      // components of a vector that move: 1 = x, 2 = y
    bool world = false;    // position kinds: canvas space
    bool local = false;    // position kinds: given in parent space, turned into anchored values at the start
    bool relative = false;
    bool captured = false;
    bool dead = false;  // its target is gone; the tween's timing goes on without it
    Ease ease = Ease::OutQuad;
    float overshoot = kDefaultOvershoot;
    Node* target = nullptr;
    float a[4] = {0, 0, 0, 0};  // from
    float b[4] = {0, 0, 0, 0};  // to (an offset until captured when relative)
    std::unique_ptr<Extra> extra;
};

struct Track;
struct Item {
    Micros at = 0;
    std::unique_ptr<Track> child;
};
struct Call {
    Micros at = 0;
    std::function<void()> fn;
};

struct Track {
    bool isProp = true;
    Prop prop;
    std::vector<Item> items;
    std::vector<Call> calls;
    Micros cycle = 0;
    int loops = 1;  // -1: forever
    LoopType loopType = LoopType::Restart;
    Micros lastInsert = 0;
    int8_t side = -1;  // where the parent's time last stood: before (-1), inside (0) or after (+1) this track
    Micros Total() const { return loops < 0 ? std::numeric_limits<Micros>::max() : cycle * loops; }
    // Back to a new track's state (children already taken out), keeping the lists' room; covers every field.
    void Reset() {
        isProp = true;
        prop = Prop{};
        items.clear();
        calls.clear();
        cycle = 0;
        loops = 1;
        loopType = LoopType::Restart;
        lastInsert = 0;
        side = -1;
    }
};

enum class What : uint8_t { Enter, Exit, Call, Start, Complete };

struct Event {
    Micros time = 0;
    uint8_t phase = 0;  // at one instant: ends, then callbacks, then starts, then the tween's own completion
    uint32_t order = 0;
    What what = What::Enter;
    int8_t side = 0;
    Track* track = nullptr;
    Micros local = 0;
    const std::function<void()>* fn = nullptr;
};

struct Rec {
    TweenId id = 0;
    uint32_t gen = 1;     // of its slot in the registry: part of the id, bumped when the slot is freed
    uint64_t serial = 0;  // creation order
    Scheduler* sched = nullptr;
    const void* owner = nullptr;
    bool isSequence = false;
    bool started = false;
    bool dead = false;
    std::unique_ptr<Track> root;
    Micros createdAt = 0, delay = 0, startAt = 0;
    std::vector<Event> events;
    size_t next = 0;
    TimerId completeTimer = 0;
    // Callbacks only: one timer walks the callback events in turn, always at the place in the scheduler's
    // order the tween took when it was last shaped, so it runs exactly where a timer per event would.
    TimerId chain = 0;
    uint64_t order = 0;
    size_t chainAt = 0;
    bool dirty = false;  // callbacks only: shaped since its events were last laid out
    bool valueless = false;  // callbacks only: `events` leaves out the property starts and ends
    bool onlyChain = true;  // no timer of it but `chain` was ever scheduled, so removing it cancels just that one
    // (`chain` has no owner in the scheduler: it is cancelled by its id, sparing the owner index a churn)
    std::vector<const std::function<void()>*> loopCalls;  // endless loops: callbacks on repeating timers
    std::function<void()> onStart, onComplete;
    std::vector<const void*> keys;  // owner and targets, as indexed
    size_t slot = 0;
    // Back to a new record's state but for id and generation, keeping the lists' room; covers every field.
    void Reset() {
        serial = 0;
        sched = nullptr;
        owner = nullptr;
        isSequence = started = dead = false;
        root.reset();
        createdAt = delay = startAt = 0;
        events.clear();
        next = 0;
        completeTimer = 0;
        chain = 0;
        order = 0;
        chainAt = 0;
        dirty = false;
        valueless = false;
        onlyChain = true;
        loopCalls.clear();
        onStart = nullptr;
        onComplete = nullptr;
        keys.clear();
        slot = 0;
    }
};

// Records, their tracks and the key lists are reused rather than freed: a falling piece makes a dozen tweens.
struct Registry {
    uint64_t nextSerial = 1;
    std::vector<std::unique_ptr<Rec>> recs;  // by the slot in the low half of the id
    std::vector<uint32_t> freeRecs;
    size_t live = 0;
    std::vector<Rec*> order;  // live tweens in creation order (later ones win on a shared property)
    size_t holes = 0;
    PointerMap<uint32_t> byKey;               // owner or target -> its list in keyLists
    std::vector<std::vector<Rec*>> keyLists;  // in no particular order
    std::vector<uint32_t> freeKeyLists;
    std::vector<std::unique_ptr<Track>> spareTracks;
    std::vector<Rec*> graveyard;  // removed while tween code was on the stack, freed once it is not
    std::vector<TweenId> dirty;   // callbacks only: to lay out before the scheduler picks
    std::vector<TweenId> laying;  // the batch of `dirty` being laid out
    int depth = 0;
    ~Registry();
};

thread_local bool t_registryGone = false;
thread_local bool t_callbacksOnly = false;

Registry::~Registry() { t_registryGone = true; }

Registry& Reg() {
    thread_local Registry reg;
    return reg;
}

std::unique_ptr<Track> NewTrack() {
    Registry& r = Reg();
    if (r.spareTracks.empty()) return std::make_unique<Track>();
    std::unique_ptr<Track> t = std::move(r.spareTracks.back());
    r.spareTracks.pop_back();
    return t;
}

// Empties a track tree for reuse, keeping the lists' room.
void Recycle(std::unique_ptr<Track> t) {
    if (!t) return;
    for (Item& item : t->items) Recycle(std::move(item.child));
    t->Reset();
    Reg().spareTracks.push_back(std::move(t));
}

// Frees a removed record's slot: its callbacks and tracks go, its lists keep their room.
void Release(Rec* rec) {
    Registry& r = Reg();
    const uint32_t home = static_cast<uint32_t>(rec->id & 0xFFFFFFFFu);
    rec->onComplete = nullptr;
    rec->onStart = nullptr;
    Recycle(std::move(rec->root));
    rec->Reset();
    rec->gen = rec->gen + 1 == 0 ? 1 : rec->gen + 1;  // ids are never 0
    rec->id = (static_cast<TweenId>(rec->gen) << 32) | home;
    rec->dead = true;  // a free slot finds nothing
    r.freeRecs.push_back(home);
}

void Flush() {
    Registry& r = Reg();
    if (r.depth != 0 || r.graveyard.empty()) return;
    ++r.depth;  // what freeing sets off (captured objects going away) only queues more
    for (size_t i = 0; i < r.graveyard.size(); ++i) Release(r.graveyard[i]);
    r.graveyard.clear();
    --r.depth;
}

void Compact() {
    Registry& r = Reg();
    if (r.depth != 0 || r.holes == 0) return;
    size_t w = 0;
    for (Rec* p : r.order) {
        if (!p) continue;
        p->slot = w;
        r.order[w++] = p;
    }
    r.order.resize(w);
    r.holes = 0;
}

// Keeps the depth counter right whatever a callback throws.
struct Busy {
    Busy() { ++Reg().depth; }
    ~Busy() {
        --Reg().depth;
        Flush();
    }
    Busy(const Busy&) = delete;
    Busy& operator=(const Busy&) = delete;
};

Rec* Find(TweenId id) {
    if (id == 0) return nullptr;  // an empty handle (ids are never 0)
    Registry& r = Reg();
    const uint64_t home = id & 0xFFFFFFFFu;
    if (home >= r.recs.size()) return nullptr;
    Rec* rec = r.recs[home].get();
    return rec->id == id && !rec->dead ? rec : nullptr;
}

void AddKey(Rec* rec, const void* key) {
    if (!key || std::find(rec->keys.begin(), rec->keys.end(), key) != rec->keys.end()) return;
    OwnerTies::Note(key);
    rec->keys.push_back(key);
    Registry& r = Reg();
    uint32_t list;
    if (const uint32_t* found = r.byKey.Find(key)) {
        list = *found;
    } else {
        if (r.freeKeyLists.empty()) {
            list = static_cast<uint32_t>(r.keyLists.size());
            r.keyLists.emplace_back();
        } else {
            list = r.freeKeyLists.back();
            r.freeKeyLists.pop_back();
        }
        r.byKey[key] = list;
        TweenKeyBuckets::Listed(key);
    }
    r.keyLists[list].push_back(rec);
}

void RemoveKey(Rec* rec, const void* key) {
    auto k = std::find(rec->keys.begin(), rec->keys.end(), key);
    if (k == rec->keys.end()) return;
    rec->keys.erase(k);
    Registry& r = Reg();
    const uint32_t* found = r.byKey.Find(key);
    if (!found) return;
    const uint32_t list = *found;
    std::vector<Rec*>& recs = r.keyLists[list];
    auto it = std::find(recs.begin(), recs.end(), rec);
    if (it == recs.end()) return;
    *it = recs.back();
    recs.pop_back();
    if (recs.empty()) {
        r.byKey.Erase(key);
        TweenKeyBuckets::Unlisted(key);
        r.freeKeyLists.push_back(list);
    }
}

template <class F>
void ForEachProp(Track& t, F&& f) {
    if (t.isProp) {
        f(t.prop);
        return;
    }
    for (auto& item : t.items) ForEachProp(*item.child, f);
}

bool Targets(Track& t, const void* key) {
    bool found = false;
    ForEachProp(t, [&](Prop& p) { found = found || p.target == key; });
    return found;
}

// Takes a tween out of the system: its pending events are cancelled and its callbacks never run.
void Remove(Rec* rec) {
    if (rec->dead) return;
    rec->dead = true;
    if (!rec->onlyChain) rec->sched->CancelOwner(rec);
    if (rec->chain) rec->sched->Cancel(rec->chain);
    while (!rec->keys.empty()) RemoveKey(rec, rec->keys.back());
    Registry& r = Reg();
    if (rec->slot < r.order.size() && r.order[rec->slot] == rec) {
        r.order[rec->slot] = nullptr;
        ++r.holes;
    }
    --r.live;
    r.graveyard.push_back(rec);
    Flush();
}

// ---------------------------------------------------------------------------------------------------------
// Property values.
// ---------------------------------------------------------------------------------------------------------

float Mix(float a, float b, float e) { return a * (1 - e) + b * e; }

Vec2 PosOf(const Prop& p) { return p.world ? p.target->WorldPosition() : p.target->Position(); }

void SetPos(const Prop& p, Vec2 v) {
    if (p.world)
        p.target->SetWorldPosition(v);
    else
        p.target->SetPosition(v);
}

// Where the pivot sits in parent space minus its anchored position: what turns local values into anchored ones.
Vec2 AnchorOffset(const Node* n) {
    Affine lt = n->LocalTransform();
    return Vec2{lt.tx, lt.ty} - n->Position();
}

// The property's current value, as the tween stores it.
void Read(const Prop& p, float* v) {
    Node* n = p.target;
    switch (p.kind) {
        case Kind::Position:
        case Kind::Jump:
        case Kind::Path: {
            Vec2 q = PosOf(p);
            v[0] = q.x;
            v[1] = q.y;
            break;
        }
        case Kind::Scale:
            v[0] = n->Scale().x;
            v[1] = n->Scale().y;
            break;
        case Kind::Rotation:
        case Kind::Punch:
            v[0] = n->Rotation();
            break;
        case Kind::Alpha:
            v[0] = n->GetColor().a;
            break;
        case Kind::Color: {
            Color c = n->GetColor();
            v[0] = c.r, v[1] = c.g, v[2] = c.b, v[3] = c.a;
            break;
        }
        case Kind::GroupAlpha:
            v[0] = n->GroupAlpha();
            break;
        case Kind::Fill:
            v[0] = static_cast<Picture*>(n)->FillAmount();
            break;
        case Kind::Scroll:
            v[0] = static_cast<ScrollView*>(n)->NormalizedPosition();
            break;
        case Kind::Value:
            v[0] = p.extra->get ? p.extra->get() : 0.0f;
            break;
    }
}

void Write(const Prop& p, const float* v) {
    Node* n = p.target;
    switch (p.kind) {
        case Kind::Position:
        case Kind::Jump:
        case Kind::Path: {
            Vec2 q = p.mask == 3 ? Vec2{v[0], v[1]} : PosOf(p);
            if (p.mask & 1) q.x = v[0];
            if (p.mask & 2) q.y = v[1];
            SetPos(p, q);
            break;
        }
        case Kind::Scale: {
            Vec2 s = n->Scale();
            if (p.mask & 1) s.x = v[0];
            if (p.mask & 2) s.y = v[1];
            n->SetScale(s);
            break;
        }
        case Kind::Rotation:
        case Kind::Punch:
            n->SetRotation(v[0]);
            break;
        case Kind::Alpha: {
            Color c = n->GetColor();
            c.a = v[0];
            n->SetColor(c);
            break;
        }
        case Kind::Color:
            n->SetColor({v[0], v[1], v[2], v[3]});
            break;
        case Kind::GroupAlpha:
            n->SetGroupAlpha(v[0]);
            break;
        case Kind::Fill:
            static_cast<Picture*>(n)->SetFillAmount(v[0]);
            break;
        case Kind::Scroll:
            static_cast<ScrollView*>(n)->SetNormalizedPosition(v[0]);
            break;
        case Kind::Value:
            if (p.extra->set) p.extra->set(v[0]);
            break;
    }
}

int Width(Kind k) {
    switch (k) {
        case Kind::Position:
        case Kind::Scale:
        case Kind::Jump:
        case Kind::Path:
            return 2;
        case Kind::Color:
            return 4;
        default:
            return 1;
    }
}

Vec2 CatmullRom(Vec2 p0, Vec2 p1, Vec2 p2, Vec2 p3, float u) {
    float u2 = u * u, u3 = u2 * u;
    auto f = [&](float a, float b, float c, float d) {
        return 0.5f * (2 * b + (c - a) * u + (2 * a - 5 * b + 4 * c - d) * u2 + (3 * b - a - 3 * c + d) * u3);
    };
    return {f(p0.x, p1.x, p2.x, p3.x), f(p0.y, p1.y, p2.y, p3.y)};
}

// Point at parameter u (0..1) along segment i of the path.
Vec2 PathPoint(const Extra& x, size_t i, float u) {
    const auto& p = x.points;
    if (x.pathType == PathType::Linear) return p[i] * (1 - u) + p[i + 1] * u;
    // The ends continue their first and last segments straight, so the curve leaves the start head-on.
    Vec2 before = i > 0 ? p[i - 1] : p[0] * 2 - p[1];
    Vec2 after = i + 2 < p.size() ? p[i + 2] : p[i + 1] * 2 - p[i];
    return CatmullRom(before, p[i], p[i + 1], after, u);
}

void BuildPathTable(Extra& x) {
    x.lengths.assign(1, 0.0f);
    if (x.points.size() < 2) return;
    Vec2 prev = x.points[0];
    for (size_t i = 0; i + 1 < x.points.size(); ++i) {
        for (int s = 1; s <= kPathSamples; ++s) {
            Vec2 q = PathPoint(x, i, static_cast<float>(s) / kPathSamples);
            x.lengths.push_back(x.lengths.back() + (q - prev).Length());
            prev = q;
        }
    }
}

Vec2 PathAt(const Extra& x, float e) {
    const auto& p = x.points;
    if (p.size() < 2 || e <= 0) return p.empty() ? Vec2{} : p.front();
    if (e >= 1) return p.back();
    float want = e * x.lengths.back();
    size_t j = std::upper_bound(x.lengths.begin(), x.lengths.end(), want) - x.lengths.begin();
    j = std::clamp<size_t>(j, 1, x.lengths.size() - 1);
    float l0 = x.lengths[j - 1], l1 = x.lengths[j];
    float sub = l1 > l0 ? (want - l0) / (l1 - l0) : 0;
    size_t sample = j - 1;  // sample index over the whole path
    size_t seg = sample / kPathSamples;
    float u = (static_cast<float>(sample % kPathSamples) + sub) / kPathSamples;
    return PathPoint(x, seg, u);
}

// Reads the from value the first time the property is reached.
void Capture(Prop& p) {
    if (p.captured || p.dead) return;
    p.captured = true;
    const int w = Width(p.kind);
    Vec2 shift{0, 0};
    if (p.local && !p.world) shift = AnchorOffset(p.target);
    if (p.kind == Kind::Value) {
        p.a[0] = p.extra->get ? p.extra->get() : 0.0f;
    } else {
        Read(p, p.a);
    }
    switch (p.kind) {
        case Kind::Punch:
            return;
        case Kind::Path: {
            Extra& x = *p.extra;
            Vec2 start{p.a[0], p.a[1]};
            for (Vec2& q : x.points) q = p.relative ? start + q : q - shift;
            x.points.insert(x.points.begin(), start);
            BuildPathTable(x);
            return;
        }
        default:
            break;
    }
    for (int i = 0; i < w; ++i) {
        if (p.relative)
            p.b[i] += p.a[i];
        else if (i < 2 && (p.kind == Kind::Position || p.kind == Kind::Jump))
            p.b[i] -= i == 0 ? shift.x : shift.y;
    }
}

// Sets the property at linear progress f (0..1) of one loop.
void ApplyProp(Prop& p, float f) {
    if (p.dead) return;
    Capture(p);
    float v[4];
    if (p.kind == Kind::Punch) {
        const Extra& x = *p.extra;
        float off = 0;
        if (f >= 1 || x.ends.empty()) {
            off = 0;
        } else {
            size_t i = std::upper_bound(x.ends.begin(), x.ends.end(), f) - x.ends.begin();
            i = std::min(i, x.ends.size() - 1);
            float s0 = i ? x.ends[i - 1] : 0, s1 = x.ends[i];
            float from = i ? x.swings[i - 1] : 0, to = x.swings[i];
            float u = s1 > s0 ? (f - s0) / (s1 - s0) : 1;
            off = Mix(from, to, EaseValue(p.ease, u, p.overshoot));
        }
        v[0] = p.a[0] + off;
        Write(p, v);
        return;
    }
    float e = f <= 0 ? 0 : (f >= 1 ? 1 : EaseValue(p.ease, f, p.overshoot));
    if (p.kind == Kind::Path) {
        Vec2 q = PathAt(*p.extra, e);
        v[0] = q.x, v[1] = q.y;
    } else {
        const int w = Width(p.kind);
        for (int i = 0; i < w; ++i) v[i] = Mix(p.a[i], p.b[i], e);
        if (p.kind == Kind::Jump && e > 0 && e < 1) {
            float hops = e * static_cast<float>(p.extra->jumps);
            float u = hops - std::floor(hops);
            v[1] += p.extra->height * 4 * u * (1 - u);
        }
    }
    Write(p, v);
}

// Time within the current loop of a track whose own clock reads t (clamped to its length).
Micros CycleTime(const Track& t, Micros at) {
    const Micros c = t.cycle;
    if (c <= 0) return 0;
    Micros k, r;
    if (t.loops >= 0 && at >= c * t.loops) {
        k = t.loops - 1;
        r = c;
    } else {
        k = at / c;
        r = at - k * c;
    }
    bool back = t.loopType == LoopType::Yoyo && (k & 1);
    return back ? c - r : r;
}

void SampleSeq(Track& t, Micros at);

// Sets a track to where its own clock `at` puts it; `side` says which end a zero-length track shows.
void Sample(Track& t, Micros at, int8_t side) {
    if (!t.isProp) {
        SampleSeq(t, at);
        return;
    }
    if (t.prop.dead) return;
    if (t.cycle <= 0) {
        ApplyProp(t.prop, side < 0 ? 0.0f : 1.0f);
        return;
    }
    Micros c = CycleTime(t, at);
    ApplyProp(t.prop, static_cast<float>(static_cast<double>(c) / static_cast<double>(t.cycle)));
}

int8_t SideOf(const Track& child, Micros childAt) {
    if (childAt < 0) return -1;
    if (childAt >= child.Total()) return 1;
    return 0;
}

// Frame sampling of a sequence: children that were left behind (rewound, in reverse order so the earliest one's
// start shows), then children that just finished, then the ones playing now, which win on a shared property.
void SampleSeq(Track& t, Micros at) {
    Micros local = CycleTime(t, at);
    for (size_t i = t.items.size(); i-- > 0;) {
        Track& c = *t.items[i].child;
        Micros ca = local - t.items[i].at;
        if (SideOf(c, ca) == -1 && c.side != -1) {
            c.side = -1;
            Sample(c, 0, -1);
        }
    }
    for (auto& item : t.items) {
        Track& c = *item.child;
        Micros ca = local - item.at;
        if (SideOf(c, ca) == 1 && c.side != 1) {
            c.side = 1;
            Sample(c, c.Total(), 1);
        }
    }
    for (auto& item : t.items) {
        Track& c = *item.child;
        Micros ca = local - item.at;
        if (SideOf(c, ca) == 0) {
            c.side = 0;
            Sample(c, ca, 0);
        }
    }
}

// ---------------------------------------------------------------------------------------------------------
// Events: every start and end of a property, every callback, and the tween's completion.
// ---------------------------------------------------------------------------------------------------------

// With `values` false the property starts and ends are left out (their places in the order still counted), so
// the events that remain sort exactly as they would among all of them.
void Emit(Track& t, Micros start, bool forward, std::vector<Event>& out, uint32_t& order, bool values) {
    if (t.isProp) {
        const Micros total = t.Total();
        if (!values) {
            order += total <= 0 ? 1 : 2;
            return;
        }
        if (total <= 0) {
            out.push_back({start, 0, order++, What::Exit, static_cast<int8_t>(forward ? 1 : -1), &t, 0, nullptr});
            return;
        }
        out.push_back({start, 2, order++, What::Enter, 0, &t, forward ? 0 : total, nullptr});
        out.push_back(
            {start + total, 0, order++, What::Exit, static_cast<int8_t>(forward ? 1 : -1), &t, forward ? total : 0,
             nullptr});
        return;
    }
    const Micros c = t.cycle;
    const int loops = std::max(1, t.loops);
    for (int n = 0; n < loops; ++n) {
        // Walk the loops in the order they play.
        const int k = forward ? n : loops - 1 - n;
        const bool cycleForward = !(t.loopType == LoopType::Yoyo && (k & 1));
        const bool fwd = forward ? cycleForward : !cycleForward;
        const Micros cs = start + (forward ? static_cast<Micros>(k) * c : static_cast<Micros>(loops - 1 - k) * c);
        const size_t count = t.items.size();
        for (size_t j = 0; j < count; ++j) {
            Item& item = t.items[fwd ? j : count - 1 - j];
            const Micros total = item.child->Total();
            const Micros s = fwd ? cs + item.at : cs + c - item.at - total;
            Emit(*item.child, s, fwd, out, order, values);
        }
        if (fwd) {
            for (auto& call : t.calls) out.push_back({cs + call.at, 1, order++, What::Call, 0, nullptr, 0, &call.fn});
        }
    }
}

void Fire(TweenId id, uint32_t index);
void FireChain(TweenId id);
void FireLoopCall(TweenId id, uint32_t index);

// The order events play in: by time, then phase at one instant, then the order they were laid out in.
bool EventBefore(const Event& x, const Event& y) {
    if (x.time != y.time) return x.time < y.time;
    if (x.phase != y.phase) return x.phase < y.phase;
    return x.order < y.order;
}

// Without values only the callbacks and the end keep their times.
bool Timed(const Event& e) { return !t_callbacksOnly || (e.what != What::Enter && e.what != What::Exit); }

// The first event from `from` on that plays at its time in callbacks-only mode.
size_t NextCallback(const Rec* rec, size_t from) {
    while (from < rec->events.size() && !Timed(rec->events[from])) ++from;
    return from;
}

// Lays out the tween's events from its current shape; in callbacks-only mode at the place in the scheduler's
// order it took when last shaped.
void Layout(Rec* rec, bool takeOrder = false) {
    Scheduler& s = *rec->sched;
    rec->dirty = false;
    if (!t_callbacksOnly || !rec->loopCalls.empty()) {
        s.CancelOwner(rec);
        if (rec->chain) s.Cancel(rec->chain);
        rec->chain = 0;
    }
    if (!t_callbacksOnly) rec->onlyChain = false;
    rec->events.clear();
    rec->valueless = false;
    rec->loopCalls.clear();
    rec->next = 0;
    rec->completeTimer = 0;
    rec->startAt = rec->createdAt + rec->delay;
    Track& root = *rec->root;
    uint32_t order = 1;
    if (rec->onStart) rec->events.push_back({rec->startAt, 1, 0, What::Start, 0, nullptr, 0, &rec->onStart});
    const bool endless = root.loops < 0 && root.cycle > 0;
    if (!endless) {
        if (root.loops < 0) root.loops = 1;
        Emit(root, rec->startAt, true, rec->events, order, !t_callbacksOnly);
        rec->events.push_back({rec->startAt + root.Total(), 3, order++, What::Complete, 0, nullptr, 0, nullptr});
        rec->valueless = t_callbacksOnly;
    } else if (!root.isProp) {
        // Callbacks inside an endless loop repeat with it; a repeating call never keeps RunUntilIdle waiting.
        const bool yoyo = root.loopType == LoopType::Yoyo;
        const Micros period = yoyo ? 2 * root.cycle : root.cycle;
        std::vector<Event> once;
        const int saved = root.loops;
        root.loops = yoyo ? 2 : 1;
        Emit(root, rec->startAt, true, once, order, true);
        root.loops = saved;
        std::stable_sort(once.begin(), once.end(), [](const Event& x, const Event& y) {
            return x.time != y.time ? x.time < y.time : x.phase < y.phase;
        });
        for (const Event& e : once) {
            if (e.what != What::Call) continue;
            const uint32_t idx = static_cast<uint32_t>(rec->loopCalls.size());
            rec->loopCalls.push_back(e.fn);
            rec->onlyChain = false;
            const TweenId id = rec->id;
            s.Every(ToSeconds(period), [id, idx] { FireLoopCall(id, idx); }, rec,
                    ToSeconds(std::max<Micros>(0, e.time - s.Now())));
        }
    }
    std::sort(rec->events.begin(), rec->events.end(), EventBefore);
    const TweenId id = rec->id;
    if (t_callbacksOnly) {
        if (takeOrder) rec->order = s.TakeOrder();
        rec->chainAt = NextCallback(rec, 0);
        if (rec->chainAt >= rec->events.size()) {
            if (rec->chain) s.Cancel(rec->chain);
            rec->chain = 0;
        } else if (rec->chain) {
            // Gone only when the scheduler was reset under it: then nothing of it plays, as with a timer per event.
            if (!s.Move(rec->chain, rec->events[rec->chainAt].time, rec->order)) rec->chain = 0;
        } else {
            rec->chain = s.AtOrdered(rec->events[rec->chainAt].time, rec->order, [id] { FireChain(id); });
        }
        rec->completeTimer = rec->chain;
        return;
    }
    for (size_t i = 0; i < rec->events.size(); ++i) {
        const uint32_t idx = static_cast<uint32_t>(i);
        TimerId timer = s.AfterMicros(rec->events[i].time - s.Now(), [id, idx] { Fire(id, idx); }, rec);
        if (rec->events[i].what == What::Complete) rec->completeTimer = timer;
    }
}

void LayoutPending() {
    if (t_registryGone) return;
    Registry& r = Reg();
    while (!r.dirty.empty()) {
        r.laying.swap(r.dirty);
        for (TweenId id : r.laying)
            if (Rec* rec = Find(id); rec && rec->dirty) Layout(rec);
        r.laying.clear();
    }
    // Nothing is left to lay out: the scheduler's picks need not call in until a tween changes again.
    Scheduler::SetBeforePick(nullptr);
}

// Called whenever the shape changes before the tween starts. With callbacks only a chained call costs no
// scheduling: the tween takes its place in the scheduler's order now and is laid out once, before the scheduler
// next picks a call. Endless sequences keep repeating timers and are laid out at once.
void Reschedule(Rec* rec) {
    Scheduler& s = *rec->sched;
    Track& root = *rec->root;
    const bool endless = root.loops < 0 && root.cycle > 0;
    if (!t_callbacksOnly || !rec->loopCalls.empty() || (endless && !root.isProp)) {
        Layout(rec, true);
        return;
    }
    if (root.loops < 0 && !endless) root.loops = 1;
    rec->startAt = rec->createdAt + rec->delay;
    rec->order = s.TakeOrder();
    if (!rec->chain) {
        const TweenId id = rec->id;
        rec->chain = s.Hold(rec->order, [id] { FireChain(id); });
        rec->completeTimer = rec->chain;
    }
    if (!rec->dirty) {
        rec->dirty = true;
        Reg().dirty.push_back(rec->id);
        Scheduler::SetBeforePick(&LayoutPending);
    }
}

// Runs one event; `callbacks` is false when a kill completes the tween (its inner callbacks are skipped).
void Run(Rec* rec, size_t index, bool callbacks) {
    Event& e = rec->events[index];
    rec->next = index + 1;
    rec->started = true;
    switch (e.what) {
        case What::Enter:
            e.track->side = 0;
            Sample(*e.track, e.local, 0);
            break;
        case What::Exit:
            e.track->side = e.side;
            Sample(*e.track, e.local, e.side);
            break;
        case What::Call:
        case What::Start:
            if (callbacks && *e.fn) (*e.fn)();
            break;
        case What::Complete: {
            std::function<void()> done = std::move(rec->onComplete);
            Remove(rec);
            if (done) done();
            break;
        }
    }
}

void Fire(TweenId id, uint32_t index) {
    Rec* rec = Find(id);
    if (!rec || index >= rec->events.size()) return;
    Busy busy;
    Run(rec, index, true);
}

void FireChain(TweenId id) {
    Rec* rec = Find(id);
    if (!rec || rec->chainAt >= rec->events.size()) return;
    Busy busy;
    rec->chain = 0;
    Run(rec, rec->chainAt, true);
    if (rec->dead) return;
    rec->chainAt = NextCallback(rec, rec->chainAt + 1);
    if (rec->chainAt >= rec->events.size()) return;
    rec->chain = rec->sched->AtOrdered(rec->events[rec->chainAt].time, rec->order, [id] { FireChain(id); });
    rec->completeTimer = rec->chain;
}

void FireLoopCall(TweenId id, uint32_t index) {
    Rec* rec = Find(id);
    if (!rec || index >= rec->loopCalls.size()) return;
    Busy busy;
    rec->started = true;
    const std::function<void()>* fn = rec->loopCalls[index];
    if (*fn) (*fn)();
}

// A callbacks-only tween that a kill completes needs the property starts and ends it left out: lays out all
// its events again and finds the place after the last one that played.
void AddValueEvents(Rec* rec) {
    const bool played = rec->next > 0;
    const Event last = played ? rec->events[rec->next - 1] : Event{};
    rec->events.clear();
    uint32_t order = 1;
    if (rec->onStart) rec->events.push_back({rec->startAt, 1, 0, What::Start, 0, nullptr, 0, &rec->onStart});
    Emit(*rec->root, rec->startAt, true, rec->events, order, true);
    const Micros end = rec->startAt + rec->root->Total();
    rec->events.push_back({end, 3, order++, What::Complete, 0, nullptr, 0, nullptr});
    std::sort(rec->events.begin(), rec->events.end(), EventBefore);
    rec->valueless = false;
    rec->next = 0;
    if (played) {
        auto at = std::upper_bound(rec->events.begin(), rec->events.end(), last, EventBefore);
        rec->next = static_cast<size_t>(at - rec->events.begin());
    }
}

void Kill(Rec* rec, bool complete) {
    if (!rec || rec->dead) return;
    Busy busy;
    if (rec->dirty) Layout(rec);
    if (complete && rec->root->loops >= 0) {
        if (rec->valueless) AddValueEvents(rec);
        // Play what is left in order without waiting: values land where the events would put them.
        for (size_t i = rec->next; i < rec->events.size() && !rec->dead; ++i) {
            What w = rec->events[i].what;
            if (w == What::Call || w == What::Start) continue;
            Run(rec, i, false);
        }
    }
    Remove(rec);
}

Rec* Create(std::unique_ptr<Track> track, const void* owner, bool isSequence) {
    Scheduler& s = Scheduler::Current();
    Registry& r = Reg();
    uint32_t home;
    if (r.freeRecs.empty()) {
        home = static_cast<uint32_t>(r.recs.size());
        r.recs.push_back(std::make_unique<Rec>());
        r.recs.back()->id = (static_cast<TweenId>(r.recs.back()->gen) << 32) | home;
    } else {
        home = r.freeRecs.back();
        r.freeRecs.pop_back();
    }
    Rec* p = r.recs[home].get();
    p->dead = false;
    p->serial = r.nextSerial++;
    ++r.live;
    p->sched = &s;
    p->owner = owner;
    p->isSequence = isSequence;
    p->root = std::move(track);
    p->createdAt = s.Now();
    if (r.holes > 64 && r.holes * 2 > r.order.size()) Compact();
    p->slot = r.order.size();
    r.order.push_back(p);
    AddKey(p, owner);
    if (p->root->isProp) AddKey(p, p->root->prop.target);
    Reschedule(p);
    return p;
}

Micros Len(double seconds) { return std::max<Micros>(0, ToMicros(seconds)); }

std::unique_ptr<Track> PropTrack(Node* target, Kind kind, double seconds) {
    auto t = NewTrack();
    t->prop.kind = kind;
    t->prop.target = target;
    t->cycle = Len(seconds);
    return t;
}

Tween Make(std::unique_ptr<Track> t) {
    const void* owner = t->prop.target;
    return Tween(Create(std::move(t), owner, false)->id);
}

Tween Vector(Node* node, Kind kind, Vec2 to, uint8_t mask, double seconds, bool world = false, bool local = false,
             bool relative = false) {
    if (!node) return {};
    auto t = PropTrack(node, kind, seconds);
    t->prop.b[0] = to.x;
    t->prop.b[1] = to.y;
    t->prop.mask = mask;
    t->prop.world = world;
    t->prop.local = local;
    t->prop.relative = relative;
    return Make(std::move(t));
}

Tween Scalar(Node* node, Kind kind, float to, double seconds, bool relative = false) {
    if (!node) return {};
    auto t = PropTrack(node, kind, seconds);
    t->prop.b[0] = to;
    t->prop.relative = relative;
    return Make(std::move(t));
}

Tween Jump(Node* node, Vec2 to, float height, int jumps, double seconds, bool world, bool local) {
    if (!node) return {};
    auto t = PropTrack(node, Kind::Jump, seconds);
    t->prop.b[0] = to.x;
    t->prop.b[1] = to.y;
    t->prop.world = world;
    t->prop.local = local;
    t->prop.ease = Ease::Linear;  // a jump keeps an even pace unless asked otherwise
    t->prop.extra = std::make_unique<Extra>();
    t->prop.extra->height = height;
    t->prop.extra->jumps = std::max(1, jumps);
    return Make(std::move(t));
}

Tween Path(Node* node, std::vector<Vec2> points, double seconds, PathType type, bool world) {
    if (!node) return {};
    auto t = PropTrack(node, Kind::Path, seconds);
    t->prop.world = world;
    t->prop.local = !world;
    t->prop.extra = std::make_unique<Extra>();
    t->prop.extra->points = std::move(points);
    t->prop.extra->pathType = type;
    return Make(std::move(t));
}

TweenSequence Place(TweenId seqId, const Tween& t, Micros at, bool fromEnd, bool join) {
    Rec* seq = Find(seqId);
    Rec* child = Find(t.Id());
    if (!seq || !child) return TweenSequence(seqId);
    if (!seq->isSequence || seq->started || child == seq || child->started) {
        LogError("tween: a sequence takes only tweens that have not started, and only before it starts itself");
        return TweenSequence(seqId);
    }
    Track& s = *seq->root;
    // The child is removed below, and nothing reads a removed record's tracks: it keeps none.
    std::unique_ptr<Track> track = std::move(child->root);
    if (track->loops < 0) track->loops = 1;
    const Micros total = track->Total();
    Micros pos = join ? s.lastInsert : (fromEnd ? s.cycle : at);
    pos += child->delay;
    s.lastInsert = pos;
    if (child->onStart) s.calls.push_back({pos, std::move(child->onStart)});
    if (child->onComplete) s.calls.push_back({pos + total, std::move(child->onComplete)});
    s.cycle = std::max(s.cycle, pos + total);
    ForEachProp(*track, [&](Prop& p) { AddKey(seq, p.target); });
    s.items.push_back({pos, std::move(track)});
    Remove(child);
    Reschedule(seq);
    return TweenSequence(seqId);
}

}  // namespace

// ---------------------------------------------------------------------------------------------------------
// Handles.
// ---------------------------------------------------------------------------------------------------------

Tween Tween::SetEase(Ease ease, float overshoot) const {
    if (Rec* r = Find(id_); r && r->root->isProp) {
        r->root->prop.ease = ease;
        r->root->prop.overshoot = overshoot;
    }
    return *this;
}

Tween Tween::SetDelay(double seconds) const {
    if (Rec* r = Find(id_); r && !r->started) {
        r->delay = Len(seconds);
        Reschedule(r);
    }
    return *this;
}

Tween Tween::SetLoops(int loops, LoopType type) const {
    if (Rec* r = Find(id_); r && !r->started) {
        r->root->loops = loops < 0 ? -1 : std::max(1, loops);
        r->root->loopType = type;
        Reschedule(r);
    }
    return *this;
}

Tween Tween::SetRelative(bool relative) const {
    if (Rec* r = Find(id_); r && r->root->isProp && !r->root->prop.captured && r->root->prop.kind != Kind::Punch)
        r->root->prop.relative = relative;
    return *this;
}

Tween Tween::From() const {
    Rec* r = Find(id_);
    if (!r || !r->root->isProp) return *this;
    Prop& p = r->root->prop;
    if (p.captured || p.dead || p.kind == Kind::Jump || p.kind == Kind::Path || p.kind == Kind::Punch) return *this;
    Capture(p);
    std::swap(p.a, p.b);
    Busy busy;
    ApplyProp(p, 0);
    return *this;
}

Tween Tween::SetOwner(const void* owner) const {
    if (Rec* r = Find(id_)) {
        if (r->owner && !Targets(*r->root, r->owner)) RemoveKey(r, r->owner);
        r->owner = owner;
        AddKey(r, owner);
    }
    return *this;
}

Tween Tween::OnStart(std::function<void()> fn) const {
    if (Rec* r = Find(id_); r && !r->started) {
        r->onStart = std::move(fn);
        Reschedule(r);
    }
    return *this;
}

Tween Tween::OnComplete(std::function<void()> fn) const {
    if (Rec* r = Find(id_)) r->onComplete = std::move(fn);
    return *this;
}

void Tween::Kill(bool complete) const {
    if (id_ != 0) engine::Kill(Find(id_), complete);  // an empty handle has nothing to kill
}

bool Tween::IsActive() const { return Find(id_) != nullptr; }

bool Tween::IsPlaying() const {
    Rec* r = Find(id_);
    return r && r->sched->Now() >= r->startAt;
}

double Tween::Duration(bool includeLoops) const {
    Rec* r = Find(id_);
    if (!r) return 0;
    const Track& t = *r->root;
    if (!includeLoops) return ToSeconds(t.cycle);
    if (t.loops < 0) return std::numeric_limits<double>::infinity();
    return ToSeconds(t.Total());
}

TweenSequence TweenSequence::Append(const Tween& t) const { return Place(id_, t, 0, true, false); }
TweenSequence TweenSequence::Join(const Tween& t) const { return Place(id_, t, 0, false, true); }
TweenSequence TweenSequence::Insert(double seconds, const Tween& t) const {
    return Place(id_, t, Len(seconds), false, false);
}

TweenSequence TweenSequence::AppendInterval(double seconds) const {
    Rec* r = Find(id_);
    if (r && r->isSequence && !r->started) {
        r->root->lastInsert = r->root->cycle;
        r->root->cycle += Len(seconds);
        Reschedule(r);
    }
    return *this;
}

TweenSequence TweenSequence::AppendCallback(std::function<void()> fn) const {
    Rec* r = Find(id_);
    if (r) return InsertCallback(ToSeconds(r->root->cycle), std::move(fn));
    return *this;
}

TweenSequence TweenSequence::InsertCallback(double seconds, std::function<void()> fn) const {
    Rec* r = Find(id_);
    if (r && r->isSequence && !r->started) {
        Track& s = *r->root;
        const Micros at = Len(seconds);
        s.lastInsert = at;
        s.calls.push_back({at, std::move(fn)});
        s.cycle = std::max(s.cycle, at);
        Reschedule(r);
    }
    return *this;
}

TweenSequence TweenSequence::SetDelay(double seconds) const {
    Tween::SetDelay(seconds);
    return *this;
}
TweenSequence TweenSequence::SetLoops(int loops, LoopType type) const {
    Tween::SetLoops(loops, type);
    return *this;
}
TweenSequence TweenSequence::SetOwner(const void* owner) const {
    Tween::SetOwner(owner);
    return *this;
}
TweenSequence TweenSequence::OnStart(std::function<void()> fn) const {
    Tween::OnStart(std::move(fn));
    return *this;
}
TweenSequence TweenSequence::OnComplete(std::function<void()> fn) const {
    Tween::OnComplete(std::move(fn));
    return *this;
}

TweenSequence Sequence(const void* owner) {
    auto t = NewTrack();
    t->isProp = false;
    return TweenSequence(Create(std::move(t), owner, true)->id);
}

// ---------------------------------------------------------------------------------------------------------
// Makers.
// ---------------------------------------------------------------------------------------------------------

Tween DOLocalMove(Node* n, Vec2 to, double s) { return Vector(n, Kind::Position, to, 3, s, false, true); }
Tween DOLocalMoveX(Node* n, float x, double s) { return Vector(n, Kind::Position, {x, 0}, 1, s, false, true); }
Tween DOLocalMoveY(Node* n, float y, double s) { return Vector(n, Kind::Position, {0, y}, 2, s, false, true); }
Tween DOLocalMoveBy(Node* n, Vec2 d, double s) { return Vector(n, Kind::Position, d, 3, s, false, false, true); }
Tween DOAnchorPos(Node* n, Vec2 to, double s) { return Vector(n, Kind::Position, to, 3, s); }
Tween DOAnchorPosX(Node* n, float x, double s) { return Vector(n, Kind::Position, {x, 0}, 1, s); }
Tween DOAnchorPosY(Node* n, float y, double s) { return Vector(n, Kind::Position, {0, y}, 2, s); }
Tween DOAnchorPosBy(Node* n, Vec2 d, double s) { return Vector(n, Kind::Position, d, 3, s, false, false, true); }
Tween DOMove(Node* n, Vec2 to, double s) { return Vector(n, Kind::Position, to, 3, s, true); }
Tween DOMoveX(Node* n, float x, double s) { return Vector(n, Kind::Position, {x, 0}, 1, s, true); }
Tween DOMoveY(Node* n, float y, double s) { return Vector(n, Kind::Position, {0, y}, 2, s, true); }

Tween DOLocalJump(Node* n, Vec2 to, float h, int j, double s) { return Jump(n, to, h, j, s, false, true); }
Tween DOJumpAnchorPos(Node* n, Vec2 to, float h, int j, double s) { return Jump(n, to, h, j, s, false, false); }
Tween DOJump(Node* n, Vec2 to, float h, int j, double s) { return Jump(n, to, h, j, s, true, false); }
Tween DOLocalPath(Node* n, std::vector<Vec2> pts, double s, PathType type) {
    return Path(n, std::move(pts), s, type, false);
}
Tween DOPath(Node* n, std::vector<Vec2> pts, double s, PathType type) { return Path(n, std::move(pts), s, type, true); }

Tween DOScale(Node* n, float to, double s) { return Vector(n, Kind::Scale, {to, to}, 3, s); }
Tween DOScale(Node* n, Vec2 to, double s) { return Vector(n, Kind::Scale, to, 3, s); }
Tween DOScaleX(Node* n, float x, double s) { return Vector(n, Kind::Scale, {x, 0}, 1, s); }
Tween DOScaleY(Node* n, float y, double s) { return Vector(n, Kind::Scale, {0, y}, 2, s); }
Tween DORotate(Node* n, float deg, double s) { return Scalar(n, Kind::Rotation, deg, s); }
Tween DORotateBy(Node* n, float deg, double s) { return Scalar(n, Kind::Rotation, deg, s, true); }

Tween DOPunchRotation(Node* n, float strength, double seconds, int vibrato, float elasticity) {
    if (!n) return {};
    auto t = PropTrack(n, Kind::Punch, seconds);
    t->prop.extra = std::make_unique<Extra>();
    Extra& x = *t->prop.extra;
    elasticity = std::clamp(elasticity, 0.0f, 1.0f);
    // Swings alternate sides and shrink evenly; each lasts longer than the one before, the last one settles.
    const int swings = std::max(2, static_cast<int>(static_cast<double>(vibrato) * seconds));
    const float dir = strength < 0 ? -1.0f : 1.0f;
    float left = std::fabs(strength);
    const float decay = left / static_cast<float>(swings);
    double sum = 0;
    std::vector<double> lengths;
    for (int i = 0; i < swings; ++i) {
        lengths.push_back(static_cast<double>(i + 1) / swings);
        sum += lengths.back();
    }
    double acc = 0;
    for (int i = 0; i < swings; ++i) {
        float to = 0;
        if (i == 0)
            to = strength;
        else if (i < swings - 1)
            to = (i % 2 ? -std::min(std::fabs(strength), left * elasticity) : std::min(std::fabs(strength), left)) *
                 dir;
        x.swings.push_back(to);
        acc += lengths[i] / sum;
        x.ends.push_back(i == swings - 1 ? 1.0f : static_cast<float>(acc));
        left -= decay;
    }
    return Make(std::move(t));
}

Tween DOFade(Node* n, float a, double s) { return Scalar(n, Kind::Alpha, a, s); }
Tween DOGroupFade(Node* n, float a, double s) { return Scalar(n, Kind::GroupAlpha, a, s); }
Tween DOColor(Node* n, Color c, double s) {
    if (!n) return {};
    auto t = PropTrack(n, Kind::Color, s);
    t->prop.b[0] = c.r, t->prop.b[1] = c.g, t->prop.b[2] = c.b, t->prop.b[3] = c.a;
    return Make(std::move(t));
}
Tween DOFillAmount(Picture* p, float to, double s) { return Scalar(p, Kind::Fill, to, s); }
Tween DONormalizedPos(ScrollView* v, float to, double s) { return Scalar(v, Kind::Scroll, to, s); }

Tween DOTo(std::function<float()> getter, std::function<void(float)> setter, float to, double seconds,
           const void* owner) {
    auto t = PropTrack(nullptr, Kind::Value, seconds);
    t->prop.b[0] = to;
    t->prop.extra = std::make_unique<Extra>();
    t->prop.extra->get = std::move(getter);
    t->prop.extra->set = std::move(setter);
    return Tween(Create(std::move(t), owner, false)->id);
}

// ---------------------------------------------------------------------------------------------------------
// The system.
// ---------------------------------------------------------------------------------------------------------

namespace {
// Kills what `key` owns or targets; sequences that only pass through a dying target keep playing without it.
// KillKey for a key that has tweens listed: kept apart, so the far more common look-up that finds none stays
// small.
[[gnu::noinline]] int KillListed(const void* key, uint32_t list, bool complete, bool dying) {
    Registry& r = Reg();
    Busy busy;
    int killed = 0;
    auto killOne = [&](TweenId id) {
        Rec* rec = Find(id);
        if (!rec) return;
        const bool own = rec->owner == key || (rec->root->isProp && rec->root->prop.target == key);
        if (own) {
            Kill(rec, complete && !dying);
            ++killed;
        } else if (dying) {
            ForEachProp(*rec->root, [&](Prop& p) {
                if (p.target == key) p.dead = true;
            });
            RemoveKey(rec, key);
        }
    };
    if (r.keyLists[list].size() == 1) {
        // The common case, one tween on the key: no list of ids to sort.
        killOne(r.keyLists[list][0]->id);
        return killed;
    }
    std::vector<std::pair<uint64_t, TweenId>> made;
    for (const Rec* rec : r.keyLists[list]) made.push_back({rec->serial, rec->id});
    std::sort(made.begin(), made.end());  // oldest first, as they were made
    for (const auto& [serial, id] : made) killOne(id);
    return killed;
}

int KillKey(const void* key, bool complete, bool dying) {
    if (!key || t_registryGone) return 0;
    const uint32_t* list = Reg().byKey.Find(key);
    return list ? KillListed(key, *list, complete, dying) : 0;
}
}  // namespace

void KillListedTweensOfOwner(const void* owner) { KillKey(owner, false, true); }

int DOKill(const void* targetOrOwner, bool complete) { return KillKey(targetOrOwner, complete, false); }

void Tweens::ApplyFrame() {
    Registry& r = Reg();
    {
        Busy busy;
        for (size_t i = 0; i < r.order.size(); ++i) {
            Rec* rec = r.order[i];
            if (!rec || rec->dead) continue;
            Micros at = rec->sched->Now() - rec->startAt;
            if (at < 0) continue;
            Track& t = *rec->root;
            if (t.loops >= 0 && at > t.Total()) {
                // Its completion should have run by now: the scheduler was reset under it.
                if (!rec->sched->IsPending(rec->completeTimer)) Remove(rec);
                continue;
            }
            if (t.isProp)
                Sample(t, at, 1);
            else
                SampleSeq(t, at);
        }
    }
    Compact();
}

void Tweens::KillAll(bool complete) {
    if (t_registryGone) return;
    Registry& r = Reg();
    std::vector<TweenId> ids;
    for (Rec* rec : r.order)
        if (rec) ids.push_back(rec->id);
    {
        Busy busy;
        for (TweenId id : ids) Kill(Find(id), complete);
    }
    Compact();
}

size_t Tweens::ActiveCount() {
    return Reg().live;
}

bool Tweens::IsTweening(const void* key) {
    if (!key || t_registryGone) return false;
    return Reg().byKey.Find(key) != nullptr;
}

void Tweens::SetCallbacksOnly(bool on) { t_callbacksOnly = on; }

bool Tweens::CallbacksOnly() { return t_callbacksOnly; }

}  // namespace engine
