#pragma once
// kw_vireo as a child process of a test: started with its arguments and
// extra environment, its output read as it comes, its windows found and
// closed on the test display as a window manager would close them.

#include <QtCore/QProcess>
#include <QtCore/QStringList>

#include <map>
#include <string>
#include <vector>

namespace Nelo::Kestrel::testing {

// How long a test waits for the program before it fails; never a measure.
inline constexpr int PROGRAM_PATIENCE_MS = 60000;

class ProgramRun {
public:
    // Starts KW_VIREO; the environment is the test's with these entries set
    // and the variables named in `removed` taken out.
    explicit ProgramRun(const QStringList& arguments, const std::map<std::string, std::string>& environment = {},
                        const std::vector<std::string>& removed = {});
    // Kills the program when it still runs.
    ~ProgramRun();
    ProgramRun(const ProgramRun&) = delete;
    ProgramRun& operator=(const ProgramRun&) = delete;

    // Standard output and error as read so far, merged.
    const std::string& Output();
    // Reads until the output holds the text; false when it does not in time
    // or the program ends first without it.
    bool WaitForOutput(const std::string& text, int milliseconds = PROGRAM_PATIENCE_MS);
    // Waits for the end; false when the program is still running.
    bool Finish(int milliseconds = PROGRAM_PATIENCE_MS);
    bool Running() const { return process_.state() != QProcess::NotRunning; }
    // The exit status; -1 after a crash or while running.
    int Status() const;
    qint64 Pid() const { return process_.processId(); }

private:
    void Read();

    QProcess process_;
    std::string output_;
    qint64 pid_ = 0;
};

// The top-level window of the test display with that title (WM_NAME) that
// the process shows, 0 while there is none; waits up to the time given.
unsigned long WaitForWindow(const std::string& title, long pid, int milliseconds = PROGRAM_PATIENCE_MS);
// How many top-level windows the process shows.
int CountWindows(long pid);
// Asks the window to close through WM_DELETE_WINDOW, as a window manager's
// close button does; false when the display cannot be opened.
bool CloseWindow(unsigned long window);
// The window's position and size on the screen; false when it is gone.
bool WindowGeometry(unsigned long window, int& x, int& y, int& width, int& height);

// True when no process of that id runs any more (a zombie counts as ended).
bool ProcessEnded(long pid);
// Waits until ProcessEnded holds; its last answer.
bool WaitForProcessEnd(long pid, int milliseconds = PROGRAM_PATIENCE_MS);

// Whether the C library has the locale.
bool LocaleAvailable(const char* name);

}  // namespace Nelo::Kestrel::testing

namespace Nelo::Kestrel::testing {

// The processes, other than ended ones, whose command line holds the text.
std::vector<long> ProcessesWith(const std::string& text);

}  // namespace Nelo::Kestrel::testing
