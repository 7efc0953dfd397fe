// The model layer's calls into the GUI go to the installed services.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "model/GuiServices.hpp"

using namespace qzrt;

namespace {

// Checks that the model's free functions for yielding, asking, alerting and naming temporary files
// forward to the one installed GuiServices object, and give fixed answers when there is none.
// installGuiServices swaps that shared pointer and returns the previous one, which the fixture
// uses to start each test with no services and to restore the old ones afterwards. FakeServices
// logs its calls in order and returns answers the tests can change, while ws and flat convert
// between std::wstring and the model's text type.
_eSeq<wchar_t> ws(const std::wstring& s) { return _eSeq<wchar_t>::fromLiteral(static_cast<int>(s.size()), s.data()); }

std::wstring flat(const _eSeq<wchar_t>& s) {
    std::wstring out;
    for (int i = 0; i < s.size(); ++i) out += s.at(i);
    return out;
}

// Records each call as "name:text" and answers as scripted.
class FakeServices final : public GuiServices {
public:
    bool yieldToGui() override {
        calls.push_back(L"yield");
        return yieldAnswer;
    }
    DialogButtonChoice::_eEnum askStopBuildOrIgnore(const _eSeq<wchar_t>& m) override {
        calls.push_back(L"stop:" + flat(m));
        return answer;
    }
    DialogButtonChoice::_eEnum askYesNoAlert(const _eSeq<wchar_t>& m) override {
        calls.push_back(L"yesno:" + flat(m));
        return answer;
    }
    DialogButtonChoice::_eEnum showAlert(const _eSeq<wchar_t>& m) override {
        calls.push_back(L"alert:" + flat(m));
        return answer;
    }
    DialogButtonChoice::_eEnum showDebugMessage(const _eSeq<wchar_t>& m) override {
        calls.push_back(L"debug:" + flat(m));
        return answer;
    }
    _eSeq<wchar_t> makeTempFileName(const _eSeq<wchar_t>& prefix) override {
        calls.push_back(L"temp:" + flat(prefix));
        return ws(tempName);
    }

    // One list for all methods, so a test can compare the order across different kinds of call as
    // well as the texts.
    std::vector<std::wstring> calls;
    bool yieldAnswer = false;
    // Shared by the four dialog methods. IdIgnoreAll is neither the callers' preset IdOk nor the
    // IdAbort given without services, so receiving it shows that the call was forwarded.
    DialogButtonChoice::_eEnum answer = DialogButtonChoice::IdIgnoreAll;
    std::wstring tempName = L"/tmp/tvfiles_Ab12Cd";
};

// Installs services for one test and puts back what was there.
class GuiServicesTest : public testing::Test {
protected:
    void SetUp() override { before = installGuiServices(nullptr); }
    // Also needed because the tests install fakes that are local variables: their addresses are
    // invalid once the test body returns.
    void TearDown() override { installGuiServices(before); }
    // Only remembered, not owned; null when nothing was installed before.
    GuiServices* before = nullptr;
};

// Without services yielding reports true, the two questions answer IdAbort and IdCancel, the two
// messages answer IdOk, and a temporary name comes back empty.
TEST_F(GuiServicesTest, WithoutServicesNothingIsShownAndQuestionsStop) {
    ASSERT_EQ(installedGuiServices(), nullptr);
    bool yielded = false;
    YieldToGui(yielded);
    EXPECT_TRUE(yielded);
    // Callers preset IdOk; the answer must replace it.
    DialogButtonChoice::_eEnum r = DialogButtonChoice::IdOk;
    AskStopBuildOrIgnore(ws(L"Cannot move x"), r);
    EXPECT_EQ(r, DialogButtonChoice::IdAbort);
    r = DialogButtonChoice::IdOk;
    AskYesNoAlert(ws(L"Retry?"), r);
    EXPECT_EQ(r, DialogButtonChoice::IdCancel);
    // The expected answer is now IdOk, so the preset has to be something else for the check to
    // notice a call that leaves it alone.
    r = DialogButtonChoice::IdAbort;
    ShowAlert(ws(L"x"), r);
    EXPECT_EQ(r, DialogButtonChoice::IdOk);
    r = DialogButtonChoice::IdAbort;
    ShowDebugMessage(ws(L"x"), r);
    EXPECT_EQ(r, DialogButtonChoice::IdOk);
    // Starts with a name, so that an unchanged argument would be noticed.
    _eSeq<wchar_t> name = ws(L"/tmp/old");
    MakeTempFileName(ws(L"tvfiles_"), name);
    EXPECT_EQ(name.size(), 0);
}

TEST_F(GuiServicesTest, CallsGoToTheInstalledServices) {
    FakeServices fake;
    EXPECT_EQ(installGuiServices(&fake), nullptr);
    EXPECT_EQ(installedGuiServices(), &fake);

    // The opposite of the fake's answer, so only a forwarded call can turn it to false.
    bool yielded = true;
    YieldToGui(yielded);
    EXPECT_FALSE(yielded);
    DialogButtonChoice::_eEnum r = DialogButtonChoice::IdOk;
    AskStopBuildOrIgnore(ws(L"Cannot move a.cpp"), r);
    EXPECT_EQ(r, DialogButtonChoice::IdIgnoreAll);
    // r still holds IdIgnoreAll from the call before; a new answer shows that this call sets it
    // too.
    fake.answer = DialogButtonChoice::IdRetry;
    AskYesNoAlert(ws(L"Retry a.cpp?"), r);
    EXPECT_EQ(r, DialogButtonChoice::IdRetry);
    fake.answer = DialogButtonChoice::IdOk;
    r = DialogButtonChoice::IdAbort;
    ShowAlert(ws(L"Alert"), r);
    EXPECT_EQ(r, DialogButtonChoice::IdOk);
    r = DialogButtonChoice::IdAbort;
    ShowDebugMessage(ws(L"Debug"), r);
    EXPECT_EQ(r, DialogButtonChoice::IdOk);
    _eSeq<wchar_t> name = ws(L"/tmp/old");
    MakeTempFileName(ws(L"tvfiles_"), name);
    EXPECT_EQ(flat(name), L"/tmp/tvfiles_Ab12Cd");
    // A service that could make no file answers the empty text, which replaces the old one.
    fake.tempName.clear();
    MakeTempFileName(ws(L"/missing/tvfiles_"), name);
    EXPECT_EQ(name.size(), 0);

    // Seven calls in the order made, with each message and prefix passed on unchanged.
    const std::vector<std::wstring> expected = {L"yield",          L"stop:Cannot move a.cpp", L"yesno:Retry a.cpp?",
                                                L"alert:Alert",    L"debug:Debug",            L"temp:tvfiles_",
                                                L"temp:/missing/tvfiles_"};
    EXPECT_EQ(fake.calls, expected);
}

// Only the latest object receives calls, and each install hands back the one it replaced. After
// null is installed, the question falls back to IdCancel and the second fake's count stays at one.
TEST_F(GuiServicesTest, InstallingReplacesAndNullRemoves) {
    FakeServices first;
    FakeServices second;
    installGuiServices(&first);
    EXPECT_EQ(installGuiServices(&second), &first);
    DialogButtonChoice::_eEnum r = DialogButtonChoice::IdOk;
    AskYesNoAlert(ws(L"q"), r);
    EXPECT_TRUE(first.calls.empty());
    EXPECT_EQ(second.calls.size(), 1u);
    EXPECT_EQ(installGuiServices(nullptr), &second);
    AskYesNoAlert(ws(L"q"), r);
    EXPECT_EQ(r, DialogButtonChoice::IdCancel);
    EXPECT_EQ(second.calls.size(), 1u);
}

}  // namespace
