// Every board reads the player's wallet when it starts, so the board tests keep the player's data in a
// temporary folder: no test of this program may read or change the save data of whoever runs it.
#include <gtest/gtest.h>

#include "engine/store/DataDir.h"
#include "tests/support/TempDir.h"

namespace {
class DataSandbox : public ::testing::Environment {
  public:
    void SetUp() override { engine::SetDataDir(dir_.Path()); }

  private:
    fixtures::TempDir dir_;
};

[[maybe_unused]] ::testing::Environment* const sandbox = ::testing::AddGlobalTestEnvironment(new DataSandbox);
}  // namespace
