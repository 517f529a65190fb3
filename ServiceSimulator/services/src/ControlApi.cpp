// The /__sim/ paths through which tests read the request log and script
// answers. Control requests are not logged themselves.
#include <chrono>
#include <charconv>
#include <optional>

#include "FormFields.h"
#include "OfferSigning.h"
#include "simulator/ServiceSimulator.h"

namespace sim {
namespace {

using std::chrono::milliseconds;

long Number(const FormFields& form, std::string_view name, long fallback) {
  const std::string text = form.Value(name);
  long value = fallback;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  return error == std::errc() && end == text.data() + text.size() && !text.empty() ? value : fallback;
}

simhttp::Reply Plain(std::string text, int status = 200) { return simhttp::Reply::Text(std::move(text), "text/plain", status); }

std::string ListRequests(const std::vector<RecordedRequest>& log) {
  std::string list;
  for (std::size_t i = 0; i < log.size(); ++i) {
    list += std::to_string(i) + "\t" + log[i].method + "\t" + log[i].target + "\t" + std::to_string(log[i].body.size()) + "\n";
  }
  return list;
}

// mode: reply (default), status, slow, cutoff or silent.
std::optional<simhttp::Reply> ScriptedReply(const FormFields& form) {
  const std::string mode = form.Value("mode").empty() ? "reply" : form.Value("mode");
  const std::string body = form.Value("body");
  const std::string contentType = form.Has("content_type") ? form.Value("content_type") : "text/xml; charset=utf-8";
  const int status = static_cast<int>(Number(form, "status", mode == "status" ? 500 : 200));
  if (status < 100 || status > 599) return std::nullopt;
  if (mode == "reply" || mode == "status") return simhttp::Reply::Text(body, contentType, status);
  if (mode == "slow") {
    simhttp::Reply reply = simhttp::Reply::Slow(simhttp::Reply::Text(body, contentType, status),
                                                milliseconds(Number(form, "delay_ms", 1000)),
                                                static_cast<std::size_t>(Number(form, "chunk", 0)),
                                                milliseconds(Number(form, "chunk_delay_ms", 0)));
    reply.headAtOnce = form.Value("head_at_once") == "1";
    return reply;
  }
  if (mode == "cutoff") {
    return simhttp::Reply::CutOff(body, body.size() + static_cast<std::size_t>(Number(form, "missing", 100)));
  }
  if (mode == "silent") return simhttp::Reply::Silent();
  return std::nullopt;
}

}  // namespace

simhttp::Reply AnswerControl(ServiceSimulator& simulator, const simhttp::Request& request) {
  const std::string path = request.Path();
  const FormFields form(request.method == "GET" ? request.Query() : request.body);
  if (path == "/__sim/health") return Plain("ok\n");
  if (path == "/__sim/requests") return Plain(ListRequests(simulator.Requests()));
  if (path == "/__sim/request") {
    const auto log = simulator.Requests();
    const long index = Number(form, "index", -1);
    if (index < 0 || static_cast<std::size_t>(index) >= log.size()) return Plain("no such request\n", 404);
    const RecordedRequest& record = log[static_cast<std::size_t>(index)];
    return simhttp::Reply::Bytes(record.method + " " + record.target + "\n" + record.body);
  }
  if (path == "/__sim/clear") {
    simulator.ClearRequests();
    return Plain("cleared\n");
  }
  if (path == "/__sim/reset") {
    simulator.Reset();
    return Plain("reset\n");
  }
  if (path == "/__sim/update") {
    simulator.WithState([&form](ServiceSimulator::State& state) {
      state.offeredVersion = form.Value("version");
      state.packageCase = form.Value("package");
      state.signatureCase = form.Value("signature");
    });
    return Plain("offered\n");
  }
  if (path == "/__sim/update-key") return Plain(TestOfferPublicKey() + "\n");
  const std::string target = form.Value("path");
  if (target.empty() || target[0] != '/' || target.starts_with(kControlPrefix)) return Plain("bad path\n", 400);
  if (path == "/__sim/unscript") {
    simulator.Unscript(target);
    return Plain("unscripted\n");
  }
  if (path == "/__sim/script") {
    auto reply = ScriptedReply(form);
    if (!reply) return Plain("bad mode or status\n", 400);
    simulator.Script(target, std::move(*reply));
    return Plain("scripted\n");
  }
  return simhttp::Reply::NotFound();
}

}  // namespace sim
