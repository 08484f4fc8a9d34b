// Shortcuts made and read back through the platform's shell link object.
#include <gtest/gtest.h>

#include "common/shortcut.h"
#include "testsupport/ui_test_support.h"

namespace suite {
namespace {

TEST(Shortcut, TargetOfAShortcutItMadeAndOfWhatIsNone) {
    ComApartment com;
    ASSERT_TRUE(com.ready());
    testsupport::ScratchFolder folder(L"shortcut");
    const std::wstring target = folder.path() + L"\\Photos.exe";
    const std::wstring link = folder.path() + L"\\Photos.lnk";
    ASSERT_TRUE(MakeShortcut(link, target, L"/x"));
    EXPECT_TRUE(IsShortcutName(link));
    EXPECT_TRUE(IsShortcutName(L"C:\\a\\B.LNK"));
    EXPECT_FALSE(IsShortcutName(L"lnk"));
    EXPECT_EQ(_wcsicmp(ShortcutTarget(link).c_str(), target.c_str()), 0);
    EXPECT_EQ(ShortcutTarget(target), L"");  // no file there
    EXPECT_EQ(ShortcutTarget(folder.path() + L"\\none.lnk"), L"");
}

}  // namespace
}  // namespace suite
