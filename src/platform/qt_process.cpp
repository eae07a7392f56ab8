/*
 * Runs other programs through QProcess, either waiting for their end while the application's
 * events are still handled, or detached.
 */
#include "platform/process.h"

#include <QProcess>
#include <QStringList>

#include "platform/application.h"

namespace sorven::platform {

std::optional<ProcessExit> runProcess(const std::string& program, const std::vector<std::string>& arguments,
                                      const std::string& workingFolder) {
  QProcess process;
  QStringList args;
  for (const std::string& a : arguments) args << QString::fromUtf8(a.c_str());
  process.setWorkingDirectory(QString::fromUtf8(workingFolder.c_str()));
  // The child's output and error text go straight to this process's own streams.
  process.setProcessChannelMode(QProcess::ForwardedChannels);
  process.start(QString::fromUtf8(program.c_str()), args);
  // No value means that the program did not start within five seconds; a program that started and
  // then crashed gives ProcessExit{false, 0} below.
  if (!process.waitForStarted(5000)) return std::nullopt;
  while (!process.waitForFinished(10)) processPendingEvents();
  if (process.exitStatus() != QProcess::NormalExit) return ProcessExit{false, 0};
  return ProcessExit{true, process.exitCode()};
}

bool startProcess(const std::string& program, const std::vector<std::string>& arguments,
                  const std::string& workingFolder) {
  QStringList args;
  for (const std::string& a : arguments) args << QString::fromUtf8(a.c_str());
  // The result tells only whether the program started; its exit code is not seen here.
  return QProcess::startDetached(QString::fromUtf8(program.c_str()), args, QString::fromUtf8(workingFolder.c_str()));
}

}  // namespace sorven::platform
