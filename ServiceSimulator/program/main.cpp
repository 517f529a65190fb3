// shipdesk-simulator: the company's services on loopback.
//
//   shipdesk-simulator                 order services on 10235, auth services on
//                                      11372 (where provisioning.ini points)
//   shipdesk-simulator --port 0        one free port serving everything
//   shipdesk-simulator --port N [--auth-port M]
//
// Prints "port N" (and "auth-port M") on standard output once listening, then
// runs until SIGINT or SIGTERM.
#include <signal.h>

#include <charconv>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string_view>

#include <QGuiApplication>

#include "simulator/ServiceSimulator.h"

namespace {

constexpr std::uint16_t kDefaultOrderPort = 10235;
constexpr std::uint16_t kDefaultAuthPort = 11372;

std::optional<std::uint16_t> PortArgument(const char* text) {
  unsigned value = 0;
  const std::string_view view(text ? text : "");
  const auto [end, error] = std::from_chars(view.data(), view.data() + view.size(), value);
  if (view.empty() || error != std::errc() || end != view.data() + view.size() || value > 65535) return std::nullopt;
  return static_cast<std::uint16_t>(value);
}

int Usage(int status) {
  std::fprintf(status ? stderr : stdout,
               "usage: shipdesk-simulator [--port N] [--auth-port M]\n"
               "  no options: order services on %u, auth services on %u\n"
               "  --port 0 picks a free port; every port serves every service\n",
               kDefaultOrderPort, kDefaultAuthPort);
  return status;
}

}  // namespace

int main(int argc, char** argv) {
  std::uint16_t port = kDefaultOrderPort;
  std::optional<std::uint16_t> authPort;
  bool portGiven = false;
  for (int i = 1; i < argc; ++i) {
    const std::string_view option = argv[i];
    if (option == "--help" || option == "-h") return Usage(0);
    const auto value = i + 1 < argc ? PortArgument(argv[i + 1]) : std::nullopt;
    if (!value) return Usage(2);
    if (option == "--port") {
      port = *value;
      portGiven = true;
    } else if (option == "--auth-port") {
      authPort = *value;
    } else {
      return Usage(2);
    }
    ++i;
  }
  // Without options both default ports; an explicit port serves everything alone.
  if (!portGiven && !authPort) authPort = kDefaultAuthPort;

  // Signals are taken by sigwait below, never by the server's threads.
  sigset_t stopSignals;
  sigemptyset(&stopSignals);
  sigaddset(&stopSignals, SIGINT);
  sigaddset(&stopSignals, SIGTERM);
  pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);
  signal(SIGPIPE, SIG_IGN);

  // The label service draws waybills with Qt's painter, which needs the
  // application's fonts; the simulator shows no window.
  qputenv("QT_QPA_PLATFORM", "offscreen");
  int qtArgc = 1;
  QGuiApplication fonts(qtArgc, argv);

  sim::ServiceSimulator simulator;
  const std::uint16_t listening = simulator.Listen(port);
  if (!listening) {
    std::fprintf(stderr, "shipdesk-simulator: cannot listen on port %u\n", port);
    return 1;
  }
  std::printf("port %u\n", listening);
  if (authPort) {
    const std::uint16_t authListening = simulator.Listen(*authPort);
    if (!authListening) {
      std::fprintf(stderr, "shipdesk-simulator: cannot listen on port %u\n", *authPort);
      return 1;
    }
    std::printf("auth-port %u\n", authListening);
  }
  std::fflush(stdout);

  int received = 0;
  sigwait(&stopSignals, &received);
  simulator.Stop();
  return 0;
}
