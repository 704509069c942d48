/*
 * Builds node trees from JSON layouts and lists the node paths a layout declares. Instantiate runs
 * a Builder in which BuildPrefab loads one layout and makes its root, Apply sets a node's fields
 * and BuildChild makes its children, the three calling one another down the tree and into nested
 * prefabs. A fault in a layout is thrown up to Instantiate and reported there, before anything is
 * attached to the parent. DeclaredPaths walks the same files through its own pair of functions,
 * which make no nodes. Factories are shared by the whole process, while the table behind PathOf is
 * kept per thread.
 */
#include "engine/scene/Prefab.h"

#include <algorithm>
#include <cctype>
#include <initializer_list>
#include <map>
#include <set>
#include <unordered_map>
#include <utility>

#include <nlohmann/json.hpp>

#include "engine/res/Resources.h"
#include "engine/scene/Widgets.h"
#include "engine/util/Log.h"

namespace engine {
using nlohmann::json;

namespace {

// A function-local static is created on first use, so registrars that run during static
// initialisation find the map ready whatever order the source files start in. The map also keeps
// the paths sorted for RegisteredPaths.
std::map<std::string, Prefabs::Factory>& Registry() {
    static std::map<std::string, Prefabs::Factory> r;
    return r;
}

// Roots made by Instantiate on this thread and the path each was built from. A root's address may be reused once it
// is freed, so an entry counts only while the root's alive token does.
struct BuiltRoot {
    std::string path;
    std::weak_ptr<const bool> alive;
};
std::unordered_map<const Node*, BuiltRoot>& BuiltRoots() {
    thread_local std::unordered_map<const Node*, BuiltRoot> roots;
    return roots;
}

// Dead means either that the token is gone or that it is still held somewhere but reads false, so
// both have to be tested.
bool Alive(const BuiltRoot& r) {
    auto a = r.alive.lock();
    return a && *a;
}

void RememberRoot(const Node* root, std::string_view path) {
    auto& roots = BuiltRoots();
    // Entries of destroyed roots are dropped whenever the table has doubled, so it stays as small as what lives.
    thread_local size_t pruneAt = 64;
    // With 64 entries of which 50 are alive, the sweep leaves 50 and the next one waits for 100.
    // With 10 alive the limit stays at 64.
    if (roots.size() >= pruneAt) {
        std::erase_if(roots, [](const auto& kv) { return !Alive(kv.second); });
        pruneAt = std::max<size_t>(64, roots.size() * 2);
    }
    // Assignment rather than insert: a new root may have the address of a freed one, and its stale
    // entry must be replaced.
    roots[root] = BuiltRoot{std::string(path), root->AliveToken()};
}

// Nested prefabs deeper than this are a loop the name check missed or a mistake; children deeper than this
// would only exhaust the stack.
constexpr int kMaxPrefabDepth = 16;
// Counted within one layout: BuildPrefab and CollectPrefab both start again at 0 for each nested
// prefab.
constexpr int kMaxNodeDepth = 64;

// Thrown inside the builder only; Instantiate turns it into the reported message.
struct LayoutError {
    std::string message;
};

// Gives "file: node/path: what", or "file: what" when the fault belongs to the layout as a whole
// and nodePath is empty.
[[noreturn]] void Fail(const std::string& file, const std::string& nodePath, const std::string& what) {
    throw LayoutError{file + ": " + (nodePath.empty() ? std::string() : nodePath + ": ") + what};
}

bool IsComment(const std::string& key) { return key.empty() || key[0] == '_' || key.rfind("//", 0) == 0; }

// "Prefabs/WinLayer" gives "WinLayer"; a path without a slash is returned whole.
std::string LastComponent(std::string_view path) {
    size_t slash = path.rfind('/');
    return std::string(slash == std::string_view::npos ? path : path.substr(slash + 1));
}

// Reads typed fields of one node object, naming the node and the key when a value has the wrong type.
struct Fields {
    // All three members are references, so the JSON, the file name and the node path must outlive
    // the Fields object.
    const json& j;
    const std::string& file;
    const std::string& path;

    // A key whose value is null counts as present, so it is reported as a wrong type by the reader
    // and not taken as left out.
    bool Has(const char* key) const { return j.contains(key); }
    [[noreturn]] void Wrong(const char* key, const char* expected) const {
        Fail(file, path, std::string("\"") + key + "\" must be " + expected);
    }
    // The readers expect the key to exist: at() throws a JSON exception otherwise, which carries
    // no node path. Callers test Has first.
    float Number(const char* key) const {
        const json& v = j.at(key);
        if (!v.is_number()) Wrong(key, "a number");
        return v.get<float>();
    }
    // A value written as 2.0 is parsed as a floating-point number and is refused here, although
    // Number would take it.
    int Int(const char* key) const {
        const json& v = j.at(key);
        if (!v.is_number_integer()) Wrong(key, "a whole number");
        return v.get<int>();
    }
    bool Bool(const char* key) const {
        const json& v = j.at(key);
        if (!v.is_boolean()) Wrong(key, "true or false");
        return v.get<bool>();
    }
    std::string String(const char* key) const {
        const json& v = j.at(key);
        if (!v.is_string()) Wrong(key, "a string");
        return v.get<std::string>();
    }
    // A string field naming one of `names`; anything else is reported with the list of accepted names.
    template <class E>
    E Choice(const char* key, std::initializer_list<std::pair<const char*, E>> names) const {
        const std::string s = String(key);
        for (const auto& [name, value] : names)
            if (s == name) return value;
        std::string expected;
        size_t i = 0;
        for (const auto& entry : names) {
            // For three names the separators come out as "a", "b" or "c": i = 1 adds a comma, and
            // i = 2 is the last entry and adds "or".
            if (i > 0) expected += i + 1 == names.size() ? " or " : ", ";
            expected += std::string("\"") + entry.first + "\"";
            ++i;
        }
        Wrong(key, expected.c_str());
    }
    Vec2 Pair(const char* key) const {
        const json& v = j.at(key);
        if (!v.is_array() || v.size() != 2 || !v[0].is_number() || !v[1].is_number()) Wrong(key, "[x, y] numbers");
        return {v[0].get<float>(), v[1].get<float>()};
    }
    // A number for both axes or [x, y].
    Vec2 Scale(const char* key) const {
        const json& v = j.at(key);
        if (v.is_number()) return {v.get<float>(), v.get<float>()};
        return Pair(key);
    }
    // "#RRGGBB", "#RRGGBBAA" or [r, g, b] / [r, g, b, a] in 0..1.
    Color Colour(const char* key) const {
        const json& v = j.at(key);
        if (v.is_string()) {
            const std::string s = v.get<std::string>();
            // Checking every digit first matters because stoul would accept a sign or stop quietly
            // at the first bad character.
            bool hex = (s.size() == 7 || s.size() == 9) && s[0] == '#' &&
                       std::all_of(s.begin() + 1, s.end(), [](char c) { return std::isxdigit(static_cast<unsigned char>(c)); });
            if (!hex) Wrong(key, "\"#RRGGBB\", \"#RRGGBBAA\" or [r, g, b(, a)]");
            unsigned long n = std::stoul(s.substr(1), nullptr, 16);
            if (s.size() == 7) return Color::Hex(static_cast<unsigned>(n));
            // "#FF000080" gives n = 0xFF000080: the shift leaves the colour 0xFF0000, and the low
            // byte 128 becomes an alpha of about 0.5.
            return Color::Hex(static_cast<unsigned>(n >> 8), static_cast<float>(n & 255) / 255.0f);
        }
        if (v.is_array() && (v.size() == 3 || v.size() == 4) &&
            std::all_of(v.begin(), v.end(), [](const json& x) { return x.is_number(); })) {
            // Components are passed on as written, without clamping to 0..1. Three of them mean an
            // opaque colour.
            return {v[0].get<float>(), v[1].get<float>(), v[2].get<float>(), v.size() == 4 ? v[3].get<float>() : 1.0f};
        }
        Wrong(key, "\"#RRGGBB\", \"#RRGGBBAA\" or [r, g, b(, a)]");
    }
};

// Keys accepted on every node. A new field read in Apply must be listed here, or in the set of its
// widget class below, or CheckKeys rejects the layouts that use it.
const std::set<std::string>& NodeKeys() {
    static const std::set<std::string> k{"name",  "type",   "prefab",   "children",   "position", "size",
                                         "anchor", "anchorMin", "anchorMax", "stretch", "pivot", "scale",
                                         "rotation", "color", "alpha", "groupAlpha", "active", "raycast", "clip"};
    return k;
}
const std::set<std::string>& PictureKeys() {
    static const std::set<std::string> k{"picture", "nativeSize", "fillAmount", "fillMethod", "fillOrigin",
                                         "slice",   "flipX",      "flipY",      "alphaHit"};
    return k;
}
const std::set<std::string>& LabelKeys() {
    static const std::set<std::string> k{"text", "fontSize", "outlineColor", "outlineWidth", "align", "valign",
                                         "bold", "wrap"};
    return k;
}
const std::set<std::string>& ButtonKeys() {
    static const std::set<std::string> k{"interactable"};
    return k;
}
const std::set<std::string>& ToggleKeys() {
    static const std::set<std::string> k{"isOn", "group"};
    return k;
}
const std::set<std::string>& ScrollKeys() {
    static const std::set<std::string> k{"horizontal", "contentSize", "scrollPosition"};
    return k;
}

// Whether a node of this class is what a layout's "type" asks for.
bool MatchesType(const Node& n, const std::string& type) {
    // Any node satisfies "Node", and the casts let a class derived from a widget pass as that
    // widget. An unknown type name matches nothing.
    if (type == "Node") return true;
    if (type == "Picture") return dynamic_cast<const Picture*>(&n) != nullptr;
    if (type == "Label") return dynamic_cast<const Label*>(&n) != nullptr;
    if (type == "Button") return dynamic_cast<const Button*>(&n) != nullptr;
    if (type == "Toggle") return dynamic_cast<const Toggle*>(&n) != nullptr;
    if (type == "ScrollView") return dynamic_cast<const ScrollView*>(&n) != nullptr;
    return false;
}

// Made for a single Instantiate call. A throw leaves stack_ as it was at that moment, so a builder
// that has failed must not be used again.
class Builder {
public:
    // Roots of every prefab built, innermost first: their OnBuilt runs once the whole tree stands.
    std::vector<Node*> built;

    std::unique_ptr<Node> BuildPrefab(const std::string& path, int depth) {
        // The layout that asked for this prefab, empty for the outermost one. A bad or missing
        // nested path is blamed on that file, since that is where it is written.
        const std::string from = stack_.empty() ? std::string() : stack_.back().second;
        if (!Resources::IsSafeKey(path)) Fail(from.empty() ? path : from, "", "bad prefab path \"" + path + "\"");
        // If A includes B and B includes A, the stack holds A and B when A comes up again, and the
        // message shows "A -> B -> A". Depths 0 to 16 are allowed.
        if (std::any_of(stack_.begin(), stack_.end(), [&](auto& s) { return s.first == path; }) ||
            depth > kMaxPrefabDepth) {
            std::string chain;
            for (auto& s : stack_) chain += s.first + " -> ";
            Fail(from, "", "prefab \"" + path + "\" includes itself (" + chain + path + ")");
        }
        auto file = Resources::Resolve(path, {".json"});
        if (!file) {
            const std::string where =
                "(looked for " + path + ".json under " + Resources::Root().string() + " and the data folder's Resources)";
            if (from.empty()) Fail(path, "", "no layout file " + where);
            Fail(from, "", "nested prefab \"" + path + "\" has no layout file " + where);
        }
        std::string err;
        auto text = Resources::LoadText(path);
        if (!text) Fail(file->string(), "", "cannot read the layout");
        auto j = Resources::ParseJson(*text, file->string(), &err);
        if (!j) throw LayoutError{err};
        if (!j->is_object()) Fail(file->string(), "", "a layout must be one JSON object (the root node)");

        // From here on this layout is the enclosing one: the loop check sees its path, and bad
        // prefab references inside it name its file.
        stack_.emplace_back(path, file->string());
        std::unique_ptr<Node> root;
        // A registered factory decides the root's class. An entry holding an empty function is
        // treated like no entry, and the layout's "type" is used.
        auto reg = Registry().find(path);
        if (reg != Registry().end() && reg->second) {
            root = reg->second();
            if (!root) Fail(file->string(), "", "the class registered for \"" + path + "\" made nothing");
        }
        // Has to be refused here: "prefab" is among the keys CheckKeys accepts, and Apply never
        // reads it, so it would otherwise be ignored without a word.
        if (j->contains("prefab")) Fail(file->string(), "", "the root of a layout cannot be a nested \"prefab\"");
        const std::string name =
            j->contains("name") ? Fields{*j, file->string(), LastComponent(path)}.String("name") : LastComponent(path);
        if (!root) root = MakeOfType(*j, file->string(), name, name);
        else if (j->contains("type")) {
            // Brace initialisation keeps the temporary file string alive as long as f, because the
            // reference member binds to it directly. Parentheses would leave it dangling.
            Fields f{*j, file->string(), name};
            std::string type = f.String("type");
            if (!MatchesType(*root, type))
                Fail(file->string(), name, "\"type\" is " + type + " but the class registered for this prefab is not");
        }
        // A registered class may have given itself another name in its constructor; the layout's
        // name, or the last part of the path, replaces it.
        root->SetName(name);
        Apply(*root, *j, file->string(), name, 0);
        stack_.pop_back();
        // Apply has already built the children, so nested roots are in the list before this one.
        // The pointer stays good when ownership of the node moves to a parent.
        built.push_back(root.get());
        return root;
    }

private:
    // (prefab path, layout file) of the prefabs being built, outermost first.
    std::vector<std::pair<std::string, std::string>> stack_;

    // Makes a bare node of the layout's type; its fields are set afterwards by Apply. Without a
    // "type" it is a plain Node.
    std::unique_ptr<Node> MakeOfType(const json& j, const std::string& file, const std::string& path,
                                     const std::string& name) {
        Fields f{j, file, path};
        const std::string type = f.Has("type") ? f.String("type") : "Node";
        if (type == "Node") return std::make_unique<Node>(name);
        if (type == "Picture") return std::make_unique<Picture>(name);
        if (type == "Label") return std::make_unique<Label>(name);
        if (type == "Button") return std::make_unique<Button>(name);
        if (type == "Toggle") return std::make_unique<Toggle>(name);
        // The direction is handed to the constructor, so it is read ahead of the other fields.
        // Apply later only checks that it agrees.
        if (type == "ScrollView") return std::make_unique<ScrollView>(name, f.Has("horizontal") && f.Bool("horizontal"));
        Fail(file, path, "unknown \"type\" " + type + " (Node, Picture, Label, Button, Toggle or ScrollView)");
    }

    std::unique_ptr<Node> BuildChild(const json& j, const std::string& file, const std::string& parentPath,
                                     int depth) {
        if (!j.is_object()) Fail(file, parentPath, "every entry of \"children\" must be an object");
        std::string name;
        if (j.contains("name")) name = Fields{j, file, parentPath}.String("name");
        // A child without a name shows as "?" in error paths. Only a nested prefab may go without
        // one, and it then keeps the name from its own layout.
        const std::string path = parentPath + "/" + (name.empty() ? "?" : name);
        Fields f{j, file, path};
        if (name.find('/') != std::string::npos) Fail(file, path, "a \"name\" cannot contain '/'");
        if (depth > kMaxNodeDepth) Fail(file, path, "nodes nested too deeply");
        std::unique_ptr<Node> node;
        if (f.Has("prefab")) {
            if (f.Has("type")) Fail(file, path, "a nested \"prefab\" takes its type from its own layout");
            // The depth passed on is the number of layouts being built, not the node depth, so the
            // prefab limit does not depend on how deep in a layout the reference stands.
            node = BuildPrefab(f.String("prefab"), static_cast<int>(stack_.size()));
            if (!name.empty()) node->SetName(name);
        } else {
            if (name.empty()) Fail(file, parentPath, "a child without a \"name\"");
            node = MakeOfType(j, file, path, name);
        }
        // For a nested prefab this is a second Apply on the same root, after the one with its own
        // layout. Fields written beside "prefab" therefore override the nested layout's, and
        // "children" written there are added after its own.
        Apply(*node, j, file, path, depth);
        return node;
    }

    // Rejects a misspelt key instead of letting it do nothing. Keys of a widget count by the
    // node's actual class, so a registered class derived from Button accepts "interactable" even
    // when the layout names no type.
    void CheckKeys(const Node& n, const json& j, const std::string& file, const std::string& path, bool isContent) {
        for (const auto& item : j.items()) {
            const std::string& key = item.key();
            if (IsComment(key) || NodeKeys().count(key)) continue;
            if (dynamic_cast<const Picture*>(&n) && PictureKeys().count(key)) continue;
            if (dynamic_cast<const Label*>(&n) && LabelKeys().count(key)) continue;
            if (dynamic_cast<const Button*>(&n) && ButtonKeys().count(key)) continue;
            if (dynamic_cast<const Toggle*>(&n) && ToggleKeys().count(key)) continue;
            if (dynamic_cast<const ScrollView*>(&n) && ScrollKeys().count(key)) continue;
            Fail(file, path, "unknown key \"" + key + "\"" + (isContent ? " for a scroll view's content" : ""));
        }
        if (isContent) {
            for (const char* k : {"position", "anchor", "anchorMin", "anchorMax", "stretch", "pivot", "type", "prefab"})
                if (j.contains(k))
                    Fail(file, path, std::string("\"") + k + "\" cannot be set on a scroll view's content (the view places it)");
        }
    }

    // Sets only what the layout names and leaves the rest as the constructor, or an earlier Apply
    // on the same node, set it. The steps run in a fixed order, whatever the order of keys in the
    // JSON.
    void Apply(Node& n, const json& j, const std::string& file, const std::string& path, int depth,
               bool isContent = false) {
        CheckKeys(n, j, file, path, isContent);
        Fields f{j, file, path};
        if (n.Name().find('/') != std::string::npos) Fail(file, path, "a \"name\" cannot contain '/'");

        // Rectangle.
        if (!isContent) {
            // From general to specific, later lines overriding earlier ones. "anchor" [0, 1] with
            // "anchorMax" [1, 1] first sets both corners to (0, 1) and then moves only the
            // maximum. "stretch": false changes nothing.
            if (f.Has("stretch") && f.Bool("stretch")) n.StretchToParent();
            if (f.Has("anchor")) n.SetAnchors(f.Pair("anchor"), f.Pair("anchor"));
            if (f.Has("anchorMin")) n.SetAnchors(f.Pair("anchorMin"), n.AnchorMax());
            if (f.Has("anchorMax")) n.SetAnchors(n.AnchorMin(), f.Pair("anchorMax"));
            if (f.Has("pivot")) n.SetPivot(f.Pair("pivot"));
            if (f.Has("position")) n.SetPosition(f.Pair("position"));
        }
        if (f.Has("size") && !isContent) n.SetSize(f.Pair("size"));  // content: only its length counts, below
        if (f.Has("scale")) n.SetScale(f.Scale("scale"));
        if (f.Has("rotation")) n.SetRotation(f.Number("rotation"));

        // Colour and flags.
        if (f.Has("color")) n.SetColor(f.Colour("color"));
        // Comes after "color" and replaces only its alpha, so "#FF000080" with "alpha" 1 ends up
        // opaque red.
        if (f.Has("alpha")) {
            Color c = n.GetColor();
            c.a = f.Number("alpha");
            n.SetColor(c);
        }
        if (f.Has("groupAlpha")) n.SetGroupAlpha(f.Number("groupAlpha"));
        if (f.Has("active")) n.SetActive(f.Bool("active"));
        if (f.Has("raycast")) n.SetRaycastTarget(f.Bool("raycast"));
        if (f.Has("clip")) n.SetClipsChildren(f.Bool("clip"));

        if (auto* p = dynamic_cast<Picture*>(&n)) ApplyPicture(*p, f);
        if (auto* l = dynamic_cast<Label*>(&n)) ApplyLabel(*l, f);
        if (auto* b = dynamic_cast<Button*>(&n); b && f.Has("interactable")) b->SetInteractable(f.Bool("interactable"));
        auto* scroll = dynamic_cast<ScrollView*>(&n);
        // Matters for registered classes, whose constructor has already fixed the direction before
        // the layout was looked at.
        if (scroll && f.Has("horizontal") && f.Bool("horizontal") != scroll->Horizontal())
            Fail(file, path, "\"horizontal\" differs from the scroll view's class");

        // Children; a scroll view's child named "content" fills the view's own content node.
        if (f.Has("children")) {
            const json& kids = j.at("children");
            if (!kids.is_array()) f.Wrong("children", "an array of nodes");
            for (const json& kid : kids) {
                // The view already owns its content node, so that node is filled in place rather
                // than built. Any other child, or a "content" when the view has no content node,
                // goes through BuildChild.
                if (scroll && kid.is_object() && kid.contains("name") && kid["name"] == "content" && scroll->Content()) {
                    Apply(*scroll->Content(), kid, file, path + "/content", depth + 1, true);
                    if (kid.contains("size")) {
                        Vec2 s = Fields{kid, file, path + "/content"}.Pair("size");
                        // Only the length along the scroll direction is used: a "size" of [600,
                        // 2400] gives 2400 in a vertical view and 600 in a horizontal one.
                        scroll->SetContentSize(scroll->Horizontal() ? s.x : s.y);
                    }
                    continue;
                }
                n.AddChild(BuildChild(kid, file, path, depth + 1));
            }
        }

        // What depends on the children: the checkmark, the content length.
        if (auto* t = dynamic_cast<Toggle*>(&n)) {
            if (f.Has("group")) t->SetGroup(f.Int("group"));
            // Runs even without "isOn", setting the present state again now that the children
            // exist. On the second Apply of a nested prefab this keeps the state its own layout
            // chose.
            t->SetIsOn(f.Has("isOn") ? f.Bool("isOn") : t->IsOn(), false);
        }
        if (scroll) {
            // Overrides a length taken from the content child's "size" above. The scroll position
            // follows, once the length is final.
            if (f.Has("contentSize")) scroll->SetContentSize(f.Number("contentSize"));
            if (f.Has("scrollPosition")) scroll->SetNormalizedPosition(f.Number("scrollPosition"));
        }
    }

    static void ApplyPicture(Picture& p, const Fields& f) {
        if (f.Has("picture")) p.SetKey(f.String("picture"));
        // SetFill takes method and origin together, so the one the layout leaves out is read back
        // from the picture and kept. The flips below work the same way.
        if (f.Has("fillMethod") || f.Has("fillOrigin")) {
            FillMethod m = p.GetFillMethod();
            if (f.Has("fillMethod"))
                m = f.Choice<FillMethod>("fillMethod", {{"horizontal", FillMethod::Horizontal},
                                                        {"vertical", FillMethod::Vertical},
                                                        {"radial360", FillMethod::Radial360}});
            p.SetFill(m, f.Has("fillOrigin") ? f.Int("fillOrigin") : p.FillOrigin());
        }
        if (f.Has("fillAmount")) p.SetFillAmount(f.Number("fillAmount"));
        if (f.Has("slice")) p.SetSliceBorder(f.Number("slice"));
        if (f.Has("flipX") || f.Has("flipY"))
            p.SetFlip(f.Has("flipX") ? f.Bool("flipX") : p.FlipX(), f.Has("flipY") ? f.Bool("flipY") : p.FlipY());
        if (f.Has("alphaHit")) p.SetAlphaHitThreshold(f.Number("alphaHit"));
        // Last, so the native size wins over a "size" written beside it.
        if (f.Has("nativeSize") && f.Bool("nativeSize")) p.SetNativeSize();
    }

    static void ApplyLabel(Label& l, const Fields& f) {
        if (f.Has("text")) l.SetText(f.String("text"));
        if (f.Has("fontSize")) l.SetFontSize(f.Number("fontSize"));
        // Either key sets the whole outline. The one left out becomes opaque black or a width of
        // 2, not the label's present value.
        if (f.Has("outlineColor") || f.Has("outlineWidth")) {
            l.SetOutline(f.Has("outlineColor") ? f.Colour("outlineColor") : Color{0, 0, 0, 1},
                         f.Has("outlineWidth") ? f.Number("outlineWidth") : 2.0f);
        }
        // Starts from the present alignment so that naming one axis keeps the other.
        HAlign h = l.GetHAlign();
        VAlign v = l.GetVAlign();
        if (f.Has("align"))
            h = f.Choice<HAlign>("align", {{"left", HAlign::Left}, {"center", HAlign::Center}, {"right", HAlign::Right}});
        if (f.Has("valign"))
            v = f.Choice<VAlign>("valign", {{"top", VAlign::Top}, {"middle", VAlign::Middle}, {"bottom", VAlign::Bottom}});
        l.SetAlignment(h, v);
        if (f.Has("bold")) l.SetBold(f.Bool("bold"));
        if (f.Has("wrap")) l.SetWrap(f.Bool("wrap"));
    }
};

// Declared node paths of a layout, nested prefabs included, relative to its root.
void CollectPaths(const json& node, const std::string& prefix, std::vector<std::string>& out,
                  std::vector<std::string>& stack, int depth);

// Reads one layout and collects the paths below its root under the given prefix. The stack holds
// the prefabs being read and stops a loop that would otherwise recurse without end.
void CollectPrefab(const std::string& path, const std::string& prefix, std::vector<std::string>& out,
                   std::vector<std::string>& stack) {
    if (std::find(stack.begin(), stack.end(), path) != stack.end() || stack.size() > kMaxPrefabDepth)
        throw LayoutError{"prefab \"" + path + "\" includes itself"};
    auto file = Resources::Resolve(path, {".json"});
    if (!file) throw LayoutError{path + ": no layout file"};
    auto text = Resources::LoadText(path);
    std::string err;
    auto j = text ? Resources::ParseJson(*text, file->string(), &err) : std::nullopt;
    // An empty err means the text could not be loaded, so there was no parser message to pass on.
    if (!j) throw LayoutError{err.empty() ? file->string() + ": cannot read the layout" : err};
    stack.push_back(path);
    CollectPaths(*j, prefix, out, stack, 0);
    stack.pop_back();
}

// Skips entries of the wrong shape instead of reporting them; checking fields is left to Builder.
// Only a nested layout that cannot be read, or that loops, raises an error.
void CollectPaths(const json& node, const std::string& prefix, std::vector<std::string>& out,
                  std::vector<std::string>& stack, int depth) {
    if (!node.is_object() || depth > kMaxNodeDepth) return;
    auto kids = node.find("children");
    if (kids == node.end() || !kids->is_array()) return;
    for (const json& kid : *kids) {
        if (!kid.is_object()) continue;
        std::string name;
        if (auto n = kid.find("name"); n != kid.end() && n->is_string()) name = n->get<std::string>();
        std::string inner;
        if (auto p = kid.find("prefab"); p != kid.end() && p->is_string()) {
            inner = p->get<std::string>();
            if (name.empty()) {
                // The nested root keeps its own name.
                auto file = Resources::Resolve(inner, {".json"});
                // A failure is not reported at this point: the name falls back to the last part of
                // the path, and CollectPrefab below throws for the same layout.
                auto text = file ? Resources::LoadText(inner) : std::nullopt;
                auto j = text ? Resources::ParseJson(*text, file->string()) : std::nullopt;
                name = j && j->contains("name") && (*j)["name"].is_string() ? (*j)["name"].get<std::string>()
                                                                            : LastComponent(inner);
            }
        }
        // Without a name there is no path to give, so the whole subtree is left out.
        if (name.empty()) continue;
        const std::string path = prefix.empty() ? name : prefix + "/" + name;
        // A parent is listed ahead of what lies below it: "bg", then "bg/play".
        out.push_back(path);
        // The prefab's own nodes come first and the children written beside "prefab" after them,
        // the order in which Builder adds them.
        if (!inner.empty()) CollectPrefab(inner, path, out, stack);
        CollectPaths(kid, path, out, stack, depth + 1);
    }
}

}  // namespace

// Registering a path again replaces the earlier factory.
void Prefabs::Register(const std::string& path, Factory f) { Registry()[path] = std::move(f); }

std::vector<std::string> Prefabs::RegisteredPaths() {
    std::vector<std::string> out;
    for (auto& [path, f] : Registry()) out.push_back(path);
    return out;
}

bool Prefabs::IsRegistered(std::string_view path) { return Registry().count(std::string(path)) != 0; }

// Until the build succeeds the tree belongs to unique_ptrs alone, so an exception frees whatever
// was made and the parent is left unchanged.
Node* Prefabs::Instantiate(std::string_view path, Node* parent, std::string* error) {
    Builder b;
    std::unique_ptr<Node> root;
    try {
        root = b.BuildPrefab(std::string(path), 0);
    } catch (const LayoutError& e) {
        // LayoutError does not derive from std::exception, so it needs a handler of its own.
        LogError("cannot build prefab \"" + std::string(path) + "\": " + e.message);
        if (error) *error = e.message;
        return nullptr;
    } catch (const std::exception& e) {
        // A number out of range for its field and the like; the layout is still at fault.
        LogError("cannot build prefab \"" + std::string(path) + "\": " + e.what());
        if (error) *error = std::string(path) + ": " + e.what();
        return nullptr;
    }
    // Without a parent the unique_ptr lets go of the root, and the caller has to delete it.
    Node* raw = parent ? parent->AddChild(std::move(root)) : root.release();
    // Done before the OnBuilt calls, so PathOf already knows this root inside them. Roots of
    // nested prefabs are not recorded, and PathOf gives an empty string for them.
    RememberRoot(raw, path);
    // The whole tree stands, under its parent: every prefab root may now look up its children.
    for (Node* n : b.built) n->OnBuilt();
    return raw;
}

// The pointer serves only as a lookup key and is not dereferenced, so asking about a destroyed
// root is allowed. A root built on another thread is not found.
std::string Prefabs::PathOf(const Node* root) {
    auto& roots = BuiltRoots();
    auto it = roots.find(root);
    if (it == roots.end()) return {};
    if (!Alive(it->second)) {
        roots.erase(it);
        return {};
    }
    return it->second.path;
}

std::vector<std::string> Prefabs::DeclaredPaths(std::string_view path, std::string* error) {
    std::vector<std::string> out, stack;
    try {
        // The empty prefix leaves the root's own name out, so the paths start at its children.
        CollectPrefab(std::string(path), "", out, stack);
    } catch (const LayoutError& e) {
        if (error) *error = e.message;
    }
    return out;
}

}  // namespace engine
