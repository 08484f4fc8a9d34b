// Task definitions as the scheduler keeps them (UTF-16 on Windows, UTF-8
// where Wine writes them), and forged or broken ones.
#include "cleaner/scan/task_definition.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace purgex {
namespace {

std::vector<uint8_t> Bytes(const std::string& text) {
    return std::vector<uint8_t>(text.begin(), text.end());
}

std::vector<uint8_t> Utf16(const std::u16string& text, bool bigEndian, bool mark) {
    std::vector<uint8_t> bytes;
    if (mark) bytes = bigEndian ? std::vector<uint8_t>{0xFE, 0xFF} : std::vector<uint8_t>{0xFF, 0xFE};
    for (char16_t u : text) {
        const uint8_t high = static_cast<uint8_t>(u >> 8), low = static_cast<uint8_t>(u & 0xFF);
        bytes.push_back(bigEndian ? high : low);
        bytes.push_back(bigEndian ? low : high);
    }
    return bytes;
}

std::optional<std::wstring> TextOf(const std::vector<uint8_t>& bytes) {
    return TaskDefinitionText(bytes.data(), bytes.size());
}

// U+1F600, beyond the first plane, as the platform's wide text holds it.
std::wstring Smiley() {
    if constexpr (sizeof(wchar_t) == 2)
        return std::wstring{static_cast<wchar_t>(0xD83D), static_cast<wchar_t>(0xDE00)};
    else
        return std::wstring(1, static_cast<wchar_t>(0x1F600));
}

// U+10FFFF, the last code point, as the platform's wide text holds it.
void AppendLast(std::wstring& text) {
    if constexpr (sizeof(wchar_t) == 2)
        text += std::wstring{static_cast<wchar_t>(0xDBFF), static_cast<wchar_t>(0xDFFF)};
    else
        text += static_cast<wchar_t>(0x10FFFF);
}

TEST(TaskDefinition, TextInEveryEncodingTheSchedulerWrites) {
    const std::wstring expected = L"<Task>\u00e9" + Smiley() + L"</Task>";
    const std::string utf8 = "<Task>\xc3\xa9\xf0\x9f\x98\x80</Task>";
    const std::u16string utf16 = u"<Task>\u00e9\U0001F600</Task>";
    const std::vector<std::vector<uint8_t>> encodings = {
        Bytes(utf8),
        Bytes("\xef\xbb\xbf" + utf8),
        Utf16(utf16, false, true),
        Utf16(utf16, true, true),
        Utf16(utf16, false, false),
        Utf16(utf16, true, false),
    };
    for (size_t i = 0; i < encodings.size(); ++i) EXPECT_EQ(TextOf(encodings[i]), expected) << i;
    EXPECT_EQ(TextOf({}), std::wstring());
}

TEST(TaskDefinition, BytesThatAreNoTextAreRefused) {
    const std::vector<std::vector<uint8_t>> refused = {
        Bytes("<Task>\xc3</Task>"),              // a sequence cut short
        Bytes("<Task>\xc0\xaf</Task>"),          // an overlong form
        Bytes("<Task>\xed\xa0\x80</Task>"),      // a surrogate written in UTF-8
        Bytes("<Task>\xf4\x90\x80\x80</Task>"),  // beyond U+10FFFF
        Bytes("<Task>\xff</Task>"),              // no lead byte
        Bytes("\xef\xbb\xbf\xe2\x82"),           // cut at the end
        {0xFF, 0xFE, '<', 0, 'T'},               // an odd length of UTF-16
        {0xFF, 0xFE, '<', 0, 0x3D, 0xD8},        // a high surrogate at the end
        {0xFF, 0xFE, 0x00, 0xDE, '<', 0},        // a low surrogate alone
        {0xFF, 0xFE, 0x3D, 0xD8, '<', 0},        // a high surrogate before no low one
    };
    for (size_t i = 0; i < refused.size(); ++i) EXPECT_FALSE(TextOf(refused[i]).has_value()) << i;
    std::vector<uint8_t> huge(kMaxTaskDefinitionBytes + 1, 'a');
    EXPECT_FALSE(TextOf(huge).has_value());
    huge.pop_back();
    EXPECT_TRUE(TextOf(huge).has_value());
}

// A definition as Windows exports one, trimmed to what matters.
const wchar_t kWindowsTask[] =
    L"<?xml version=\"1.0\" encoding=\"UTF-16\"?>\r\n"
    L"<Task version=\"1.2\" xmlns=\"http://schemas.microsoft.com/windows/2004/02/mit/task\">\r\n"
    L"  <RegistrationInfo><URI>\\Updater</URI><Description>Runs "
    L"&lt;Exec&gt;</Description></RegistrationInfo>\r\n"
    L"  <!-- <Actions><Exec><Command>C:\\commented.exe</Command></Exec></Actions> -->\r\n"
    L"  <Actions Context=\"Author\">\r\n"
    L"    <Exec>\r\n"
    L"      <Command>\"%AppData%\\v\\a&amp;b.exe\"</Command>\r\n"
    L"      <Arguments>/x &quot;y&quot; &apos;z&apos; &#65;&#x42; &unknown; &#xD800; &#0;</Arguments>\r\n"
    L"    </Exec>\r\n"
    L"    <ComHandler><ClassId>{00000000-0000-0000-0000-000000000000}</ClassId></ComHandler>\r\n"
    L"    <Exec><Command><![CDATA[C:\\v\\<raw>&amp;.exe]]></Command></Exec>\r\n"
    L"    <Exec/>\r\n"
    L"    <Exec><Arguments>no command</Arguments></Exec>\r\n"
    L"  </Actions>\r\n"
    L"</Task>\r\n";

TEST(TaskDefinition, ExecActionsOfADefinition) {
    const std::vector<TaskExec> expected = {
        {L"\"%AppData%\\v\\a&b.exe\"", L"/x \"y\" 'z' AB &unknown; &#xD800; &#0;"},
        {L"C:\\v\\<raw>&amp;.exe", L""},
    };
    EXPECT_EQ(TaskExecActions(kWindowsTask), expected);
}

TEST(TaskDefinition, WhereExecActionsCount) {
    const struct {
        const wchar_t* xml;
        std::vector<TaskExec> actions;
    } cases[] = {
        // Wine's own: a comment first, no declaration.
        {L"<!-- Task definition created by Wine -->\n<Task><Actions><Exec><Command>C:\\w.exe</Command>"
         L"</Exec></Actions></Task>",
         {{L"C:\\w.exe", L""}}},
        // Namespace prefixes, a document type with an internal subset.
        {L"<!DOCTYPE t [<!ENTITY x \">\">]><t:Task xmlns:t=\"u\"><t:Actions><t:Exec a='>'><t:Command>"
         L"c.exe</t:Command></t:Exec></t:Actions></t:Task>",
         {{L"c.exe", L""}}},
        // Exec elsewhere than under Task/Actions does not start anything.
        {L"<Task><Exec><Command>a.exe</Command></Exec><Actions><Other><Exec><Command>b.exe</Command>"
         L"</Exec></Other></Actions></Task>",
         {}},
        {L"<Other><Actions><Exec><Command>a.exe</Command></Exec></Actions></Other>", {}},
        // Broken off inside an action, and a stray closing tag: what came before.
        {L"<Task><Actions><Exec><Command>a.exe</Command></Exec><Exec><Command>b.exe", {{L"a.exe", L""}}},
        {L"<Task><Actions><Exec><Command>a.exe</Command></Exec></Task><Exec><Command>b.exe</Command>"
         L"</Exec></Actions></Task>",
         {{L"a.exe", L""}}},
        {L"<Task><Actions><Exec><Command>a.exe</Command></Exec><!-- open", {{L"a.exe", L""}}},
        {L"<Task><Actions><Exec><Command>a.exe</Command><Arguments", {}},
        {L"", {}},
    };
    for (const auto& c : cases) EXPECT_EQ(TaskExecActions(c.xml), c.actions) << c.xml;
}

TEST(TaskDefinition, BoundsOnNestingAndActions) {
    std::wstring deep;
    for (size_t i = 0; i < kMaxTaskNesting + 1; ++i) deep += L"<a>";
    EXPECT_TRUE(TaskExecActions(L"<Task><Actions><Exec><Command>a.exe</Command></Exec>" + deep).size() == 1);

    std::wstring many = L"<Task><Actions>";
    for (size_t i = 0; i < kMaxTaskActions + 5; ++i)
        many += L"<Exec><Command>" + std::to_wstring(i) + L".exe</Command></Exec>";
    const std::vector<TaskExec> read = TaskExecActions(many + L"</Actions></Task>");
    ASSERT_EQ(read.size(), kMaxTaskActions);
    EXPECT_EQ(read.back().command, std::to_wstring(kMaxTaskActions - 1) + L".exe");
}

// What lies around a command or its arguments is layout, not part of them.
TEST(TaskDefinition, CommandAndArgumentsAreTrimmedOfXmlSpaceOnly) {
    const std::vector<TaskExec> expected = {
        {L"C:\\my files\\a.exe", L"-x  \"y z\""}, {L"\u00A0b.exe\u00A0", L""},  // no XML space: kept
    };
    EXPECT_EQ(TaskExecActions(L"<Task><Actions>"
                              L"<Exec><Command> \t\r\nC:\\my files\\a.exe\n\r\t </Command>"
                              L"<Arguments>\r\n -x  \"y z\"\t\n</Arguments></Exec>"
                              L"<Exec><Command> \t\r\n </Command><Arguments>blank</Arguments></Exec>"
                              L"<Exec><Command>\u00A0b.exe\u00A0</Command></Exec>"
                              L"</Actions></Task>"),
              expected);
}

// A closing tag that closes nothing open is a broken document: what came
// before it is all there is, whether it would close one element too many or
// none at all.
TEST(TaskDefinition, AClosingTagThatDoesNotMatchEndsTheReading) {
    const std::vector<TaskExec> first = {{L"a.exe", L""}};
    EXPECT_EQ(TaskExecActions(L"<Task><Actions><Exec><Command>a.exe</Command></Exec><Other></Wrong>"
                              L"<Exec><Command>b.exe</Command></Exec></Actions></Task>"),
              first);
    EXPECT_EQ(TaskExecActions(L"<Task><Actions><Exec><Command>a.exe</Command></Exec></Wrong>"
                              L"<Exec><Command>b.exe</Command></Exec></Actions></Task>"),
              first);
}

TEST(TaskDefinition, ReferencesUpToTheLastCharacterOfUnicode) {
    std::wstring last;
    AppendLast(last);
    const struct {
        const wchar_t* written;
        std::wstring read;
    } cases[] = {
        {L"&#x10FFFF;", last},
        {L"&#1114111;", last},
        {L"&#x110000;", L"&#x110000;"},
        {L"&#1114112;", L"&#1114112;"},
        {L"&#xFFFFFFFF;", L"&#xFFFFFFFF;"},
        // The longest reference read: ten characters between "&" and ";".
        {L"&#x00000041;", L"A"},
        {L"&#x000000041;", L"&#x000000041;"},
        {L"&amp", L"&amp"},
        {L"&&amp;;", L"&&;"},
    };
    for (const auto& c : cases) {
        const std::wstring xml = std::wstring(L"<Task><Actions><Exec><Command>c.exe</Command><Arguments>") +
                                 c.written + L"</Arguments></Exec></Actions></Task>";
        const std::vector<TaskExec> actions = TaskExecActions(xml);
        ASSERT_EQ(actions.size(), 1u) << c.written;
        EXPECT_EQ(actions[0].arguments, c.read) << c.written;
    }
}

// No reference is longer than a few characters, so the search for the ";"
// that ends one stops there and a text of nothing but "&" reads in linear
// time. Sixteen times the largest definition: a search that ran on to the
// end of the text at every "&" would take hours here, far past the test's
// time-out (the largest definition alone took most of a minute).
TEST(TaskDefinition, AmpersandsReadInLinearTime) {
    const size_t count = 16 * kMaxTaskDefinitionBytes;
    std::wstring xml = L"<Task><Actions><Exec><Command>";
    xml.append(count, L'&');
    xml += L"</Command></Exec></Actions></Task>";
    const std::vector<TaskExec> actions = TaskExecActions(xml);
    ASSERT_EQ(actions.size(), 1u);
    EXPECT_EQ(actions[0].command.size(), count);
    EXPECT_EQ(actions[0].command.find_first_not_of(L'&'), std::wstring::npos);
}

TEST(TaskDefinition, NameOfAPath) {
    EXPECT_EQ(TaskNameOf(L"\\Updater"), L"Updater");
    EXPECT_EQ(TaskNameOf(L"\\Folder\\Sub\\Updater"), L"Updater");
    EXPECT_EQ(TaskNameOf(L"Updater"), L"Updater");
}

}  // namespace
}  // namespace purgex
