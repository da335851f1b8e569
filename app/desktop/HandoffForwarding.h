// Hand-off URLs given on the command line ("Ombry ombry://run?command=…"): while another
// instance runs they go to it through its Open method on the session bus, which only the same
// user reaches, and this process ends; otherwise this instance takes them once it has launched.
#pragma once

#include <QDBusConnection>
#include <QStringList>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace Ombry::HandoffForwarding {

// How long a running instance has to answer.
constexpr int answerMilliseconds = 10000;

// The arguments after the program's name whose scheme is a hand-off route of any build.
QStringList urlsIn(const std::vector<std::string>& arguments);
// When another process owns the application's bus name: hands it the URLs and answers the exit
// status (0 when it took them, 1 with its reason on standard error); none when no instance runs.
std::optional<int> forward(const QStringList& urls, const QDBusConnection& bus);
// Gives the URLs, when there are any, to this instance's own hand-off handling.
void takeHere(const QStringList& urls, const std::function<bool(const QStringList&)>& take);

}  // namespace Ombry::HandoffForwarding
