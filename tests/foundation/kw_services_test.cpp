// The service seam: its defaults and the installing of other services.
#include <gtest/gtest.h>

#include <string>

#include "foundation/kw_services.h"

namespace {

// Test double that overrides three of the service calls; ScriptHost is left to the base class, so
// the second test can check that an override-free call still gets the default answer.
class Recording : public KW_Services {
public:
    std::string last;
    // Keeps only the latest text, so the test can see that an error printed through KW_GetServices
    // reached this object.
    void ConsolePrintError(const char* text) override { last = text; }
    const char* GetString(int id, const char* defaultText) override
    {
        // Only id 100 has its own text; any other id hands back the caller's default, the same
        // rule the built-in services follow.
        return id == 100 ? "Fine" : defaultText;
    }
    int DefaultInterpKind() override { return 3; }
};

// Built-in services: GetString returns the very pointer it was given (null included), the
// interpolation kind is 1 and there is no script host. Each printed error goes to stderr followed
// by a newline, and a null text still prints that newline, which gives the expected
// "...range\n\n".
TEST(Services, DefaultsAreSafe)
{
    KW_Services& s = KW_GetServices();
    const char* text = "Cancel";
    EXPECT_EQ(text, s.GetString(101, text));
    EXPECT_EQ(nullptr, s.GetString(5, nullptr));
    EXPECT_EQ(1, s.DefaultInterpKind());
    EXPECT_EQ(nullptr, s.ScriptHost());
    testing::internal::CaptureStderr();
    s.ConsolePrintError("AnimChannel:GetKeyWhen - out of range");
    s.ConsolePrintError(nullptr);
    EXPECT_EQ("AnimChannel:GetKeyWhen - out of range\n\n", testing::internal::GetCapturedStderr());
}

TEST(Services, InstallingAndRestoring)
{
    Recording rec;
    // KW_SetServices returns whatever was installed before; null here means the built-ins were in
    // force. Handing that null back at the end reinstalls the built-ins, which the final
    // interpolation kind of 1 shows.
    KW_Services* before = KW_SetServices(&rec);
    EXPECT_EQ(nullptr, before);
    EXPECT_EQ(&rec, &KW_GetServices());
    KW_GetServices().ConsolePrintError("x");
    EXPECT_EQ("x", rec.last);
    EXPECT_STREQ("Fine", KW_GetServices().GetString(100, "OK"));
    EXPECT_STREQ("No", KW_GetServices().GetString(103, "No"));
    EXPECT_EQ(3, KW_GetServices().DefaultInterpKind());
    EXPECT_EQ(nullptr, KW_GetServices().ScriptHost()); // not overridden

    Recording second;
    // Each install returns the object it replaces, so installs can be undone in reverse order.
    EXPECT_EQ(&rec, KW_SetServices(&second));
    EXPECT_EQ(&second, KW_SetServices(before));
    EXPECT_EQ(1, KW_GetServices().DefaultInterpKind());
}

} // namespace
