// App: where the program runs from, and the previous-instance test.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include "platform/forms/core/App.h"
#include "platform/forms/core/Strings.h"

using namespace orvo::forms;

TEST(App, PathNameAndPreviousInstance) {
    EXPECT_EQ(App().EXEName(), u"test_platform_forms_core");
    EXPECT_EQ(Right(App().Path(), 4), u"/bin");
    EXPECT_EQ(App().Title, App().EXEName());
    EXPECT_FALSE(App().PrevInstance());
    EXPECT_FALSE(App().PrevInstance());  // asking again does not find ourselves
    pid_t child = fork();
    if (child == 0) {
        AppObject second;  // another copy of the program
        _exit(second.PrevInstance() ? 0 : 1);
    }
    int status = 0;
    waitpid(child, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}
