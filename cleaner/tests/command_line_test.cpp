/*
 * Checks which argument lists ParseCommandLine accepts and what it stores for them. Each test
 * passes the arguments as separate strings, so the splitting and quoting of a real command line
 * play no part. A refusal shows as a non-empty error in the returned CommandLine; the tables check
 * that both good and bad lists land on the right side, and the other tests read the individual
 * fields. The tests share no state and can run in any order.
 */
#include "cleaner/command_line.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace purgex {
namespace {

// One argument list and whether it must be refused; the wording of the error is left open here.
struct Case {
    std::vector<std::wstring> args;
    bool bad;
};

TEST(CommandLine, GoodAndBadArgumentsAsATable) {
    const std::vector<Case> cases = {
        {{}, false},
        {{L"/?"}, false},
        {{L"/scan", L"/sample", L"C:\\v.exe"}, false},
        {{L"/SCAN", L"/List", L"D:\\my list.hdb", L"/drive", L"d:", L"/drive", L"E:\\", L"/remove",
          L"/repair", L"/report", L"D:\\r.txt", L"/quiet", L"/AnyName"},
         false},
        {{L"/scan"}, true},                                        // no sample
        {{L"/sample", L"C:\\v.exe"}, true},                        // options without /scan
        {{L"/anyname"}, true},                                     // options without /scan
        {{L"/scan", L"/anyname"}, true},                           // no sample
        {{L"C:\\v.exe"}, true},                                    // not an option
        {{L"/scan", L"/sample"}, true},                            // value missing
        {{L"/scan", L"/sample", L""}, true},                       // empty value
        {{L"/scan", L"/list", L"a.hdb", L"/drive", L"A:"}, true},  // drive A is never walked
        {{L"/scan", L"/list", L"a.hdb", L"/drive", L"DD"}, true},  // not a drive
        {{L"/scan", L"/list", L"a.hdb", L"/drive", L"1:"}, true},  // not a letter
        {{L"/scan", L"/list", L"a.hdb", L"/repair"}, true},        // repair needs remove
        {{L"/scan", L"/list", L"a.hdb", L"/report", L"a", L"/report", L"b"}, true},
        {{L"/scan", L"/list", L"a.hdb", L"/bogus"}, true},
        {{L"/scan", L"-quiet", L"/list", L"a.hdb"}, true},
    };
    for (const Case& c : cases) {
        // Only labels a failure: the parser gets c.args itself. An empty argument shows as a
        // doubled space, as in "/scan /sample  ".
        std::wstring joined;
        for (const auto& a : c.args) joined += a + L" ";
        // Compares two bools, so a good list that is refused fails just like a bad one that is
        // accepted, and the loop still goes on to the remaining rows.
        EXPECT_EQ(!ParseCommandLine(c.args).error.empty(), c.bad) << joined;
    }
}

TEST(CommandLine, KeepsSourcesInOrderAndDrivesUpperCased) {
    const CommandLine line =
        ParseCommandLine({L"/scan", L"/list", L"a.hdb", L"/sample", L"C:\\x y\\v.exe", L"/list", L"b.txt",
                          L"/drive", L"e:\\", L"/remove", L"/report", L"C:\\r.txt"});
    ASSERT_TRUE(line.error.empty());
    EXPECT_TRUE(line.scan);
    // Must stop the test on a wrong count, because the lines below index up to sources[2]. Lists
    // and samples share this one vector, told apart by the list flag.
    ASSERT_EQ(line.sources.size(), 3u);
    EXPECT_TRUE(line.sources[0].list);
    EXPECT_FALSE(line.sources[1].list);
    EXPECT_EQ(line.sources[1].path, L"C:\\x y\\v.exe");
    EXPECT_EQ(line.sources[2].path, L"b.txt");
    // "e:\" is stored as "E:", upper-cased and without its backslash. Comparing the whole vector
    // also catches an extra drive.
    EXPECT_EQ(line.drives, std::vector<std::wstring>{L"E:"});
    EXPECT_TRUE(line.remove);
    EXPECT_FALSE(line.repair);
    EXPECT_FALSE(line.quiet);
    EXPECT_FALSE(line.anyName);
    EXPECT_EQ(line.report, L"C:\\r.txt");
    // Needs a parse of its own, since the line above leaves the option out to show that it is off
    // by default.
    EXPECT_TRUE(ParseCommandLine({L"/scan", L"/anyname", L"/sample", L"v.exe"}).anyName);
}

TEST(CommandLine, NoArgumentsStartTheWindowAndHelpRunsNothing) {
    const CommandLine none = ParseCommandLine({});
    EXPECT_FALSE(none.scan);
    EXPECT_FALSE(none.help);
    const CommandLine help = ParseCommandLine({L"/?", L"/quiet"});
    EXPECT_TRUE(help.help);
    EXPECT_FALSE(help.scan);
    EXPECT_TRUE(help.error.empty());
}

// A scan asked for together with the usage must not end as a clean one.
TEST(CommandLine, HelpWithAScanIsBad) {
    // Both orders are tried, so the refusal cannot depend on whether "/?" or "/scan" is met first.
    for (const std::vector<std::wstring>& args :
         {std::vector<std::wstring>{L"/scan", L"/list", L"x", L"/remove", L"/?"},
          std::vector<std::wstring>{L"/?", L"/scan", L"/sample", L"v.exe"}}) {
        const CommandLine line = ParseCommandLine(args);
        EXPECT_FALSE(line.help);
        EXPECT_FALSE(line.scan);
        EXPECT_NE(line.error.find(L"/?"), std::wstring::npos) << line.error;
    }
}

// "/report /remove" would write the report to a file "\remove" and remove
// nothing; the refusal names the option left without its value.
TEST(CommandLine, AnOptionIsNeverTakenAsAnothersValue) {
    const struct {
        std::vector<std::wstring> args;
        const wchar_t* option;
    } cases[] = {
        {{L"/scan", L"/list", L"a.hdb", L"/report", L"/remove"}, L"/report"},
        {{L"/scan", L"/list", L"a.hdb", L"/report", L"/quiet"}, L"/report"},
        {{L"/scan", L"/sample", L"/remove"}, L"/sample"},
        {{L"/scan", L"/list", L"/sample", L"v.exe"}, L"/list"},
        {{L"/scan", L"/list", L"a.hdb", L"/drive", L"/remove"}, L"/drive"},
        {{L"/scan", L"/sample", L"/v.exe"}, L"/sample"},  // any value that begins with "/"
    };
    for (const auto& c : cases) {
        const CommandLine line = ParseCommandLine(c.args);
        // Each row begins with a valid "/scan", yet a later error must leave scan unset.
        EXPECT_FALSE(line.scan) << c.option;
        EXPECT_NE(line.error.find(c.option), std::wstring::npos) << c.option << L": " << line.error;
    }
}

}  // namespace
}  // namespace purgex
