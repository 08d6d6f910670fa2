// The window's start-up on each emulated board: the module's detection texts in Memo1, and
// the end of the program when no module answers.

#include "app/main_window.h"
#include "emulator/box_files.h"
#include "emulator/box_factory.h"
#include "platform/clock.h"
#include "support/installed_box.h"
#include "support/recording_notifier.h"

#include <QPlainTextEdit>
#include <gtest/gtest.h>

// Each case installs an emulated box read from a box file and runs a fresh window's FormCreate.
// `ok` is the result start-up must return, `memoLine` is one line Memo1 must hold, and `message`
// is what the notifier must record.
TEST(WindowModuleStartup, EachBoxFile) {
    const struct {
        const char* file;
        bool ok;
        const char* memoLine;  // the module's line in Memo1
        // The only notifier message expected; nullptr means none may be recorded.
        const char* message;
    } cases[] = {
        {"board1.box", true, "Sharp or Samsung NIM detected", nullptr},
        {"board2.box", true, "Serit NIM detected", nullptr},
        {"board3.box", true, "Eardatek NIM detected", nullptr},
        {"board5.box", true, "Serit FTS-43xx NIM detected", nullptr},
        {"board6.box", true, "2nd LNA found by reading in register0 the value: 0", nullptr},
        {"board7.box", true, "STV6111B init OK", nullptr},
        {"no_module.box", false, "             ------ NIM and Demodulator detection  ------", "NIM not detected, we quit"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        platform::VirtualClock clock;
        // The virtual clock serves as the platform clock for this case only, and a new one is made
        // for each file.
        platform::ScopedClock useClock(clock);
        testsupport::ScopedNotifier notifier;
        std::string error;
        // A box file that cannot be made leaves `made` empty, and the assertion prints `error`.
        auto made = emu::makeEmulatedBoxFromSetting(boxFilePath(c.file), error);
        ASSERT_TRUE(made) << error;
        testsupport::InstalledBox box(std::move(made), testsupport::InstalledBox::FtErrors::Shown);
        {
            // The inner scope destroys the window before the recorded messages are compared.
            TfrmMain window;
            EXPECT_EQ(window.FormCreate({}), c.ok);
            // `contains` matches whole lines, so the padded heading of the no_module case must
            // appear with its leading spaces.
            EXPECT_TRUE(window.Memo1->toPlainText().split('\n').contains(c.memoLine));
        }
        EXPECT_EQ(notifier.recorder.messages(), c.message ? QStringList{c.message} : QStringList{});
    }
}
