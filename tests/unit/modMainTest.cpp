/*
 * Tests the error guards, which catch whatever a procedure throws, show one message box naming the
 * procedure and its form or module, and return a default value. The fixture sends every box to a
 * recording handler instead of a real dialog. Exceptions that are not VbError are shown as error
 * 5.
 */
#include "core/modMain.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <vector>

namespace vz {
namespace {

struct Box {
    std::string text;
    int flags;
    std::string title;
};

class modMainTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // The handler captures this, so TearDown must remove it before the fixture is destroyed.
        SetMessageBoxHandler([this](const std::string& text, int flags, const std::string& title) {
            boxes_.push_back({text, flags, title});
            return mb::kIdOk;
        });
    }
    void TearDown() override { SetMessageBoxHandler(nullptr); }
    std::vector<Box> boxes_;
};

TEST_F(modMainTest, AnErrorInAFormProcedureShowsOneStopBoxNamingIt) {
    int after = 0;
    FormGuard("frmWB", "AddWB", [&] {
        std::vector<int> none;
        // At with an index past the end throws error 9, which skips the assignment below.
        At(none, 3);
        after = 1;
    });
    EXPECT_EQ(after, 0) << "the rest of the procedure is skipped";
    ASSERT_EQ(boxes_.size(), 1u);
    EXPECT_EQ(boxes_[0].text, "Error 9 (Subscript out of range) in procedure AddWB of Form frmWB");
    EXPECT_EQ(boxes_[0].title, "FATAL ERROR in LogAllErrors");
    // Only the low byte is compared, so bits above it do not affect the check.
    EXPECT_EQ(boxes_[0].flags & 0xFF, mb::kOk | mb::kIconStop);
}

TEST_F(modMainTest, FunctionsReturnTheirDefaultAndModulesAreNamedSo) {
    int result =
        ModuleGuard("modFav", "CountItems", []() -> int { throw VbError(13, "Type mismatch"); });
    // A function that fails returns a value-initialised result, here 0.
    EXPECT_EQ(result, 0);
    ASSERT_EQ(boxes_.size(), 1u);
    EXPECT_EQ(boxes_[0].text, "Error 13 (Type mismatch) in procedure CountItems of Module modFav");
}

TEST_F(modMainTest, EmptyDescriptionsAndForeignExceptions) {
    FormGuard("frmA", "P", [] { throw VbError(5, ""); });
    // A std::exception keeps its what() text; any other thrown value gets "Unknown error".
    FormGuard("frmA", "Q", [] { throw std::runtime_error("boom"); });
    FormGuard("frmA", "R", [] { throw 42; });
    ASSERT_EQ(boxes_.size(), 3u);
    EXPECT_EQ(boxes_[0].text, "Error 5 () in procedure P of Form frmA");
    EXPECT_EQ(boxes_[1].text, "Error 5 (boom) in procedure Q of Form frmA");
    EXPECT_EQ(boxes_[2].text, "Error 5 (Unknown error) in procedure R of Form frmA");
}

TEST_F(modMainTest, ABoxThatFailsIsSwallowed) {
    SetMessageBoxHandler([](const std::string&, int, const std::string&) -> int {
        throw std::runtime_error("no display");
    });
    // Even a handler that throws while showing the box does not let the exception out of the
    // guard.
    EXPECT_NO_THROW(FormGuard("frmA", "P", [] { throw VbError(9, "x"); }));
    EXPECT_EQ(IgnoringErrors([]() -> int { throw VbError(9, "x"); }), 0);
}

}  // namespace
}  // namespace vz
