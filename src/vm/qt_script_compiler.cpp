/*
 * Runs the script compiler as a child process and hands back its exit code, handling Qt events
 * between short waits so that the program keeps responding.
 */
#include "vm/qt_script_compiler.h"

#include <QCoreApplication>
#include <QProcess>
#include <QStringList>
#include <QThread>

namespace sorven::vm {
namespace {

class ProcessScriptCompiler final : public ScriptCompiler {
 public:
  std::optional<int> compile(const std::string& compilerPath, const std::vector<std::string>& arguments,
                             const std::string& workingDirectory) override {
    QProcess process;
    QStringList args;
    for (const std::string& a : arguments) args << QString::fromUtf8(a.c_str());
    process.setWorkingDirectory(QString::fromUtf8(workingDirectory.c_str()));
    process.setProcessChannelMode(QProcess::ForwardedChannels);
    process.start(QString::fromUtf8(compilerPath.c_str()), args);
    // nullopt is kept for a compiler that did not start within five seconds, so it cannot be
    // confused with an exit code.
    if (!process.waitForStarted(5000)) return std::nullopt;
    while (!process.waitForFinished(10))
      if (QCoreApplication::instance()) QCoreApplication::processEvents();
    QThread::msleep(50);
    // exitCode() means nothing after a crash, so 1 is returned as a plain failure.
    if (process.exitStatus() != QProcess::NormalExit) return 1;
    return process.exitCode();
  }
};

}  // namespace

std::unique_ptr<ScriptCompiler> makeProcessScriptCompiler() { return std::make_unique<ProcessScriptCompiler>(); }

}  // namespace sorven::vm
