#pragma once
// Shared pieces of the command-line tool's commands.
#include <QCommandLineParser>
#include <QString>
#include <QStringList>

#include <chrono>
#include <string>

// Exit statuses: 0 done, 1 the input was refused (a file the reader rejects), 2 a bad command line.
inline constexpr int kExitOk = 0;
inline constexpr int kExitRefused = 1;
inline constexpr int kExitUsage = 2;

// Prints "varnel-cli: text" on standard error; returns status.
int Fail(int status, const QString& text);

// Parses a command's arguments (its name first). On --help prints the help and sets *exitStatus to 0;
// on an unknown option or a missing value prints a one-line error and sets it to 2. Returns false in
// both cases.
bool ParseCommand(QCommandLineParser& parser, const QStringList& arguments, int* exitStatus);

// A whole decimal number or number with a fraction; false when text is something else.
bool ToInt(const QString& text, int* value);
bool ToDouble(const QString& text, double* value);

// Sleeps for span, or until a stop signal (SIGTERM, SIGINT, SIGHUP) comes; true when one came.
bool WaitUnlessStopped(std::chrono::duration<double> span);

int RunGenerate(const QStringList& arguments);
int RunDevices(const QStringList& arguments);
int RunAnalyze(const QStringList& arguments);
int RunPlay(const QStringList& arguments);
int RunRecord(const QStringList& arguments);
int RunMeasure(const QStringList& arguments);
