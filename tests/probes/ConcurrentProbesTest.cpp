// The probes keep no shared state, so several threads may read the machine at
// once (the login's thread and the Sysprobe dialog's, for one) and each gets the
// whole answer.

#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "DiskInfo.h"
#include "FakeMachine.h"
#include "WmiQuery.h"

namespace {

TEST(ConcurrentProbesTest, ThreadsReadingAtOnceEachGetTheWholeAnswer) {
  probes_test::FakeMachine machine;
  probes_test::FakeDisk first;
  first.name = "sda";
  first.deviceSerial = "  FIRST-SERIAL-0001\n";
  first.model = "First Model\n";
  probes_test::FakeDisk second = first;
  second.name = "sdb";
  second.deviceSerial = "SECOND-SERIAL-0002  \n";
  second.model = "  Second Model Of Another Length\n";
  machine.AddDisk(first);
  machine.AddDisk(second);
  machine.SetBoardSerialFile(" BOARD-7 \n");
  const probes::MachineRoots roots = machine.roots();

  constexpr int kThreads = 8;
  constexpr int kRounds = 50;
  std::vector<int> mismatches(kThreads, 0);
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      for (int round = 0; round < kRounds; ++round) {
        const CDiskInfo info(roots);
        if (info.m_serial != "SECOND-SERIAL-0002" || info.m_model != "  Second Model Of Another Length" ||
            info.m_position != "Slave drive" ||
            GetWmiProperty("Win32_BaseBoard", "SerialNumber", roots) != "BOARD-7") {
          ++mismatches[static_cast<size_t>(t)];
        }
      }
    });
  }
  for (std::thread& thread : threads) thread.join();
  for (int t = 0; t < kThreads; ++t) EXPECT_EQ(mismatches[static_cast<size_t>(t)], 0) << "thread " << t;
}

}  // namespace
