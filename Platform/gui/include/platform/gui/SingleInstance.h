#pragma once
// The channel behind the single-instance window mark. On Windows a second
// start finds the first instance's marked window among all top-level
// windows; here the first instance listens on a local socket named after the
// mark (in the user's runtime folder, so another user's program is never
// found), and a second start asks it to bring its marked window forward.
// The socket is a plain Unix domain socket: Qt Network, with the Kerberos and
// proxy libraries it brings, would cost every start more to map than the
// channel is worth. GUI thread only.

#include <chrono>
#include <functional>
#include <memory>
#include <string>

class QObject;

namespace platform::gui {

// The socket that stands for `markName` (UTF-8 or code page 936 bytes).
std::string InstanceSocketPath(const std::string& markName);

// A second start: asks the running instance to show its marked window and
// waits (bounded) for its answer. True when an instance showed a window, or
// is too busy to answer in time; false when none runs or the instance has no
// marked window yet. An instance that is ending (SetEnding) is waited for
// until its process has ended, at most `endingWait`: false once it has (this
// start goes on), true when it is still there then.
bool AskRunningInstanceToShow(const std::string& markName,
                              std::chrono::milliseconds endingWait = std::chrono::seconds(10));

// The first instance: answers every later start by running `showMarkedWindow`
// on the GUI thread, for as long as the object lives; the function answers
// whether it found a marked window.
class InstanceListener {
 public:
  InstanceListener();
  ~InstanceListener();
  InstanceListener(const InstanceListener&) = delete;
  InstanceListener& operator=(const InstanceListener&) = delete;

  // False when the socket cannot be had (no runtime folder, or another
  // instance listens).
  bool Listen(const std::string& markName, std::function<bool()> showMarkedWindow);

  // The program is ending: every later start is told to wait until this
  // process has ended. The socket stays open meanwhile; the system closes it
  // with the process, which tells the waiting starts to go on.
  void SetEnding();

 private:
  int m_socket = -1;
  std::string m_path;
  // Parent of the listening notifier and of every open connection.
  std::unique_ptr<QObject> m_channel;
  std::function<bool()> m_show;
  bool m_ending = false;
};

}  // namespace platform::gui
