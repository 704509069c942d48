/*
 * Implements three blockers in one class, told apart by m_type: 1 cake, 2 cloth, 3 bubble machine.
 * An Init method sets the state and base picture; the update methods then bring the pictures in
 * line with m_level, which the caller changes beforehand. Cake and cloth share the part slots in
 * m_cakeObject.
 */
#include "board/rules/BigObstacle.h"

#include <algorithm>
#include <cmath>

namespace {
constexpr float kCell = 80;
}  // namespace

BigObstacle::BigObstacle() {
    SetName("BigObstacle");
    // The blocker's node sits at the centre of its four cells; the anchor cell is its top-left one.
    SetSize(2 * kCell, 2 * kCell);
    m_texture->SetSize(2 * kCell, 2 * kCell);
}

// Destroys the parts in all eight slots before building, so a rebuild from eight parts to five
// leaves slots 5 to 7 null.
void BigObstacle::MakeParts(int count, const char* keyPrefix) {
    for (int i = 0; i < 8; ++i) {
        if (m_cakeObject[i]) {
            m_cakeObject[i]->Destroy();
            m_cakeObject[i] = nullptr;
        }
    }
    for (int i = 0; i < count; ++i) {
        auto* p = Add<engine::Picture>("part" + std::to_string(i + 1), keyPrefix + std::to_string(i + 1));
        // Parts sit on a ring inside the 2 x 2 area.
        const float ring = count == 8 ? 40 : 36;
        // Sine gives x and cosine gives y, so part 1 sits at (0, ring); with eight parts, part 2
        // follows 45 degrees on, at about (28, 28).
        const float a = 3.14159265f * 2 * i / count;
        p->SetPosition(ring * std::sin(a), ring * std::cos(a));
        p->SetSize(56, 56);
        m_cakeObject[i] = p;
    }
}

void BigObstacle::InitPoint(int r, int c, int level) {
    m_row = r;
    m_col = c;
    m_type = 1;
    m_level = level;
    m_can = true;
    m_kind = 1;
    Show("m3game/box/cake_plate", false);
    MakeParts(8, "m3game/box/cake_");
    // A cake of level 8 shows all eight pieces; lower levels start with the first pieces already eaten.
    const int last = std::min(7, 7 - level);
    for (int i = 0; i <= last; ++i) m_cakeObject[i]->SetActive(false);
}

// Expects m_level already lowered: going from 8 to 7 hides index 0, and reaching 1 hides index 6.
void BigObstacle::SetLevel() {
    if (m_type != 1 || m_level <= 0 || m_level > 8) return;
    if (engine::Node* piece = m_cakeObject[7 - m_level]) piece->SetActive(false);
}

void BigObstacle::InitCloth(int r, int c) {
    m_clothTypes = {1, 2, 3, 4, 5};
    m_row = r;
    m_col = c;
    m_can = true;
    m_type = 2;
    m_level = 5;
    m_kind = 1;
    Show("m3game/box/cloth_base", false);
    MakeParts(5, "m3game/box/cloth");
}

// Not a pure query: a match stores the colour for SetCloth, while a miss keeps any earlier choice.
bool BigObstacle::ExistType(int type) {
    if (std::find(m_clothTypes.begin(), m_clothTypes.end(), type) == m_clothTypes.end()) return false;
    m_clearType = type;
    return true;
}

void BigObstacle::SetCloth() {
    if (m_level < 0) return;
    // Without a choice the last remaining colour goes, so an untouched cloth loses 5, then 4.
    if (m_clearType == 0) {
        if (m_clothTypes.empty()) return;
        m_clearType = m_clothTypes.back();
    }
    m_collectType = m_clearType;
    auto it = std::find(m_clothTypes.begin(), m_clothTypes.end(), m_clearType);
    if (it != m_clothTypes.end()) m_clothTypes.erase(it);
    if (m_clearType >= 1 && m_clearType <= 8 && m_cakeObject[m_clearType - 1])
        m_cakeObject[m_clearType - 1]->SetActive(false);
    // Resetting the choice keeps this colour from carrying over to the next hit; m_collectType
    // still remembers it.
    m_clearType = 0;
}

void BigObstacle::InitBubbleMachine(int r, int c) {
    m_row = r;
    m_col = c;
    m_kind = 1;
    m_type = 3;
    m_level = 0;
    m_can = true;
    Show("m3game/box/haimpp1", true);
}

// Charge 1 shows picture 2 and charge 2 shows picture 3; other levels change nothing and do not
// pulse.
void BigObstacle::DoBubbleMachine() {
    if (m_level != 1 && m_level != 2) return;
    Show("m3game/box/haimpp" + std::to_string(m_level + 1), true);
    Pulse(0.95f, 0.1f, 0.1f);
}

void BigObstacle::ClearBubbleMachine() {
    m_level = 0;
    Show("m3game/box/haimpp1", true);
}
