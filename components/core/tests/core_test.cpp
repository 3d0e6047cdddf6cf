/*
 * Checks the core rules that other components lean on: integer conversion and its error text, how
 * components learn of each other's destruction, how sinks register with a medium, and where
 * escaped exceptions end up. Watcher and Sink only record what they are told, so the tests compare
 * those records with the calls expected.
 */
#include <gtest/gtest.h>

#include <vector>

#include "components/core/component.h"
#include "components/core/data_medium.h"
#include "components/core/exception_handler.h"
#include "components/core/sysutils.h"
#include "tools/testsupport/exception_recorder.h"
#include "tools/testsupport/fake_medium.h"

namespace {

TEST(StrToInt, StandardIntegerConversion)
{
    const struct {
        const char* text;
        bool ok;
        int32_t value;
    } cases[] = {
        {"3", true, 3},
        {"  42", true, 42},
        {"+7", true, 7},
        {"-1", true, -1},
        {"$A", true, 10},
        {"xff", true, 255},
        {"X10", true, 16},
        {"0x1F", true, 31},
        {"0X1f", true, 31},
        {"$FFFFFFFF", true, -1},
        {"$123456789", false, 0},
        {"2147483647", true, 2147483647},
        {"2147483648", false, 0},
        {"-2147483648", true, INT32_MIN},
        {"-2147483649", false, 0},
        {"65536", true, 65536},
        {"", false, 0},
        {" ", false, 0},
        {"FIVE", false, 0},
        {"5 ", false, 0},
        {"$", false, 0},
        {"0x", false, 0},
        {"1e3", false, 0},
        {"-$A", true, -10},
        {"007", true, 7},
        {"$0000000A", true, 10},
    };
    for (const auto& c : cases) {
        int32_t v = 12345;
        EXPECT_EQ(TryStrToInt(c.text, v), c.ok) << '"' << c.text << '"';
        // The value is compared only for texts that convert.
        if (c.ok) {
            EXPECT_EQ(v, c.value) << '"' << c.text << '"';
        }
    }
}

TEST(StrToInt, FailureRaisesConversionErrorWithTheText)
{
    try {
        StrToInt("FIVE");
        FAIL();
    } catch (const EConvertError& e) {
        EXPECT_STREQ(e.what(), "'FIVE' is not a valid integer value");
    }
    // The "x" is read as a hexadecimal prefix with no digits after it, so the default comes back.
    EXPECT_EQ(StrToIntDef("x", 9), 9);
}

class Watcher : public TComponent {
public:
    using TComponent::TComponent;
    TComponent* watched = nullptr;
    std::vector<TComponent*> removed;

protected:
    void Notification(TComponent* c, TOperation op) override
    {
        TComponent::Notification(c, op);
        if (op == TOperation::opRemove) {
            removed.push_back(c);
            // Dropping the pointer here is what keeps a watcher from using a component that is
            // gone.
            if (c == watched) watched = nullptr;
        }
    }
};

// Here a asks twice and must be told once, while c asks and dies before b does.
TEST(Component, FreeNotificationTellsEachWatcherOnceAndIsForgottenBothWays)
{
    Watcher a;
    auto* b = new Watcher;
    auto* c = new Watcher;
    a.watched = b;
    a.FreeNotification(b);
    a.FreeNotification(b); // kept once
    c->FreeNotification(b);
    delete c; // b must forget c, or b's destruction would call into freed memory
    delete b;
    ASSERT_EQ(a.removed.size(), 1u);
    EXPECT_EQ(a.watched, nullptr);
}

TEST(Component, OwnerFreesOwnedComponentsAndOwnedMayDieFirst)
{
    auto* owner = new TComponent;
    auto* first = new Watcher(owner);
    auto* second = new Watcher(owner);
    EXPECT_EQ(owner->ComponentCount(), 2);
    // The owner must drop first from its list at this point; otherwise it would delete it a second
    // time below.
    delete first;
    EXPECT_EQ(owner->ComponentCount(), 1);
    EXPECT_EQ(owner->Components(0), second);
    delete owner; // frees second
}

struct Sink : IMediumEventSink {
    std::vector<int> kinds;
    FakeMedium* unregisterFrom = nullptr;
    void MediumEvent(TObject*, int kind) override
    {
        kinds.push_back(kind);
        // Leaves from inside the notification, while the medium is still going through its sinks.
        if (unregisterFrom) unregisterFrom->UnregisterMediumEvent(this);
    }
};

// Although registered twice, s1 hears mekOpened once and then leaves. Its leaving must not make
// the medium skip s2 in the same round, and mekClosed reaches s2 alone.
TEST(DataMedium, EachSinkRegisteredOnceAndMayLeaveDuringNotification)
{
    FakeMedium m;
    Sink s1, s2;
    m.RegisterMediumEvent(&s1);
    m.RegisterMediumEvent(&s1);
    m.RegisterMediumEvent(&s2);
    s1.unregisterFrom = &m;
    m.Notify(mekOpened);
    m.Notify(mekClosed);
    EXPECT_EQ(s1.kinds, std::vector<int>{mekOpened});
    EXPECT_EQ(s2.kinds, (std::vector<int>{mekOpened, mekClosed}));
}

TEST(ExceptionHandler, InstalledHandlerReceivesEscapedExceptions)
{
    TExceptionRecorder recorder;
    try {
        throw Exception("boom");
    } catch (...) {
        // HandleCurrentException rethrows to learn the type, so it must be called while an
        // exception is being handled.
        HandleCurrentException();
    }
    try {
        // An int is not a std::exception, so the handler receives the generic message instead.
        throw 42;
    } catch (...) {
        HandleCurrentException();
    }
    EXPECT_EQ(recorder.Messages, (std::vector<std::string>{"boom", "Unknown exception"}));
}

} // namespace
