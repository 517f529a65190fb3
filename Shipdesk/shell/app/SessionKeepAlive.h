#pragma once
// The session keep-alive: every tick of TIMER_SESSION_REFRESH posts
// "sid", "act"=refresh, "datatype"=xml to the settings' SessionMsgUrl; the
// reply goes to the reply handler (it may carry server messages). The request
// runs on a worker thread of its own, not on the GUI thread: a keep-alive
// service that accepts and never answers would otherwise freeze the window
// for the request's whole time limit. One request at a time; a tick while one
// is still out is skipped, so a dead service cannot pile up threads.

#include <chrono>
#include <functional>
#include <memory>
#include <string>

class CSessionKeepAlive {
 public:
  // Overall limit of one keep-alive request.
  static constexpr std::chrono::seconds kTimeLimit{30};

  CSessionKeepAlive();
  // Never waits for a request still out: the worker is left to end on its
  // own (at the program's shutdown its transfer ends within 100 ms) and
  // calls no handler from here on.
  ~CSessionKeepAlive();
  CSessionKeepAlive(const CSessionKeepAlive&) = delete;
  CSessionKeepAlive& operator=(const CSessionKeepAlive&) = delete;

  // Hands one keep-alive to the worker; false when one is still out.
  // Texts in code page 936, as the settings hold them.
  bool Refresh(const std::string& url, const std::string& sessionId);

  // Called on the worker with each reply that arrived (UTF-8 bytes).
  void SetReplyHandler(std::function<void(std::string)> handler);

  // Requests finished so far (for tests).
  int Completed() const;

  // Workers of destroyed keep-alives whose request is still out.
  static int WorkersLeft();

 private:
  struct State;  // shared by the object and its worker, which may outlive it
  static void Run(const std::shared_ptr<State>& state);

  std::shared_ptr<State> m_state;
};
