// Two draw lists draw the same picture only when every number the renderer reads is the same.

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/render/DrawList.h"

namespace upshot::render {
namespace {

// Builds everything from constants, so two calls give lists that must compare equal and a test can
// alter its own copy without touching another. Boxes and all three batches are filled so that each
// has something to change.
DrawList AList() {
    DrawList list;
    list.viewWidth = 540;
    list.viewHeight = 960;
    list.hasCamera = true;
    list.boxClipMin = {10, 20};
    list.boxClipMax = {500, 900};
    for (int i = 0; i < 3; ++i) list.boxes.push_back({Mat4(float(i + 1)), Vec4(1), Vec4(0.5f)});
    const Vec3 c[4] = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}};
    for (QuadBatch* batch : {&list.under, &list.over, &list.ui})
        for (int i = 0; i < 3; ++i) batch->Add(c, {0, 0}, {1, 1}, {1, 1, 1, 1}, i, {1, 1}, 0);
    return list;
}

TEST(DrawListTest, ListsDrawTheSamePictureOnlyWhenEveryNumberIsTheSame) {
    EXPECT_TRUE(SamePicture(AList(), AList()));
    // Each entry makes one change to a fresh list, so a failure names the single difference that
    // went unnoticed.
    const std::vector<std::pair<std::string, std::function<void(DrawList&)>>> changes = {
        {"the last vertex's last number", [](DrawList& l) { l.ui.vertices.back().params.w = 1; }},
        {"a box's size", [](DrawList& l) { l.boxes.back().size.w = 2; }},
        {"one box more", [](DrawList& l) { l.boxes.push_back(l.boxes[0]); }},
        {"a quad moved from over to under",
         [](DrawList& l) {
             // The last quad's four vertices are copied before the resize below drops them. The
             // total over both batches stays the same, so only the split between batches gives the
             // change away.
             l.under.vertices.insert(l.under.vertices.end(), l.over.vertices.end() - 4,
                                     l.over.vertices.end());
             l.over.vertices.resize(l.over.vertices.size() - 4);
         }},
        {"the boxes' clip", [](DrawList& l) { l.boxClipMax.y = 901; }},
        {"the background", [](DrawList& l) { l.background.g = 0.5f; }},
        {"the camera's place", [](DrawList& l) { l.cameraPosition.z = -1; }},
        {"the view", [](DrawList& l) { l.viewHeight = 961; }},
        {"another table of looks",
         [](DrawList& l) { l.arts = std::make_shared<SpriteArtTable>(*l.arts); }},
        {"zero of the other sign", [](DrawList& l) { l.over.vertices[5].position.x = -0.0f; }},
    };
    for (const auto& [what, change] : changes) {
        DrawList changed = AList();
        change(changed);
        EXPECT_FALSE(SamePicture(AList(), changed)) << what;
        // Asked both ways round, because with one box more the changed list is the longer one in
        // one call and the shorter in the other.
        EXPECT_FALSE(SamePicture(changed, AList())) << what;
    }
}

TEST(DrawListTest, BytesCompareEqualOnlyWhenEveryOneIsEqualAtAnyLengthAndPlace) {
    std::vector<unsigned char> a(37), b(37);
    // The largest value is 36 * 7 = 252, so it fits a byte and no two bytes are alike.
    for (size_t i = 0; i < a.size(); ++i) a[i] = b[i] = static_cast<unsigned char>(i * 7);
    for (size_t length = 0; length <= a.size(); ++length) {
        EXPECT_TRUE(SameBytes(a.data(), b.data(), length));
        for (size_t at = 0; at < length; ++at) {
            b[at] ^= 0x40;
            EXPECT_FALSE(SameBytes(a.data(), b.data(), length)) << length << " " << at;
            // With the length cut to `at`, the changed byte lies just past the end and must not
            // count.
            EXPECT_TRUE(SameBytes(a.data(), b.data(), at)) << "before the change";
            // The same flip again restores the byte, so both arrays are equal for the next place.
            b[at] ^= 0x40;
        }
    }
}

}  // namespace
}  // namespace upshot::render
