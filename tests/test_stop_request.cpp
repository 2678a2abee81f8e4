// What the Windows program's console handler does with each console event: the part of
// the stop asked for from outside that Wine cannot reach (it delivers Ctrl-C alone, see
// test_win32_e2e).
#include <gtest/gtest.h>

#include "core/stop_request.h"

TEST(StopRequest, EachConsoleEventIsNotedHeldOrPassedOn) {
    const struct {
        unsigned long event;
        const char* name;
        stop_event_action action;
    } cases[] = {
        {0, "Ctrl-C", stop_event_noted},
        {1, "Ctrl-Break", stop_event_noted},
        // The system ends the process as soon as the handler returns from the close.
        {2, "the console's close", stop_event_held},
        {5, "the user's logoff (a service's event)", stop_event_passed},
        {6, "the system's shutdown (a service's event)", stop_event_passed},
        {3, "no event", stop_event_passed},
    };
    for (const auto& c : cases) EXPECT_EQ(stop_event_action_of(c.event), c.action) << c.name;
}
