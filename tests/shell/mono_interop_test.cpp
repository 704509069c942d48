/*
 * Passes save trees through an external .NET peer and compares the results, with JSON as the
 * neutral form. One test encodes here and has the peer dump the file; the other has the peer write
 * a file from JSON, decodes it here and sends it back.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <nlohmann/json.hpp>

#include "engine/store/AtomicFile.h"
#include "shell/SaveCodec.h"
#include "shell/SaveJson.h"
#include "tests/support/MonoPeer.h"
#include "tests/support/SaveFixtures.h"
#include "tests/support/TempDir.h"

// Interoperation with the .NET class library's own BinaryFormatter: files cross both ways between this
// build and classes of the same names and fields.
namespace {

class MonoInterop : public ::testing::Test {
  protected:
    void SetUp() override {
        auto& peer = fixtures::MonoPeer::Get();
        // A skip reason skips the test; without one, an unavailable peer is a failure that prints
        // its build error.
        if (!peer.SkipReason().empty()) GTEST_SKIP() << peer.SkipReason();
        ASSERT_TRUE(peer.Available()) << peer.BuildError();
    }
    std::string PathOf(const char* name) const { return (dir_.Path() / name).string(); }
    static std::string Q(const std::string& s) { return fixtures::MonoPeer::Quote(s); }
    fixtures::TempDir dir_;
};

TEST_F(MonoInterop, BinaryFormatterReadsOurFiles) {
    for (const SaveData& tree : {fixtures::RichTree(), fixtures::MidGameTree(), SaveData{}}) {
        const std::string file = PathOf("ours.save");
        ASSERT_TRUE(engine::WriteFileAtomic(file, EncodeSave(tree)));
        std::string out, err;
        ASSERT_EQ(fixtures::MonoPeer::Get().Run("dump " + Q(file), &out, &err), 0) << err;
        EXPECT_EQ(nlohmann::ordered_json::parse(out), ToJson(tree));
    }
}

TEST_F(MonoInterop, WeReadBinaryFormatterFiles) {
    for (const SaveData& tree : {fixtures::RichTree(), fixtures::MidGameTree()}) {
        const std::string json = PathOf("tree.json"), file = PathOf("mono.save");
        // The temporary stream dies at the end of this statement, which closes the file before the
        // peer opens it.
        std::ofstream(json, std::ios::binary) << ToJson(tree).dump();
        std::string out, err;
        ASSERT_EQ(fixtures::MonoPeer::Get().Run("write " + Q(json) + " " + Q(file), &out, &err), 0) << err;
        const auto bytes = engine::ReadFile(file);
        ASSERT_TRUE(bytes.has_value());
        std::vector<std::string> notes;
        EXPECT_EQ(DecodeSave(*bytes, &notes), tree);
        // Notes report members that do not match by name, so identical classes must give none. The
        // message is built only on failure, when front() has an entry to return.
        EXPECT_TRUE(notes.empty()) << notes.front();

        // And what we write back from it is still a file BinaryFormatter reads as the same tree.
        ASSERT_TRUE(engine::WriteFileAtomic(file, EncodeSave(DecodeSave(*bytes))));
        ASSERT_EQ(fixtures::MonoPeer::Get().Run("dump " + Q(file), &out, &err), 0) << err;
        EXPECT_EQ(nlohmann::ordered_json::parse(out), ToJson(tree));
    }
}

}  // namespace
