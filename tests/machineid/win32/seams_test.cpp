// The Win32 backend against the real calls (under Wine in scripts/test).
#include <windows.h>
#include <rpc.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "machineid/CnHardWareInfo.h"
#include "machineid/CnIP.h"
#include "machineid/drive_queries.h"
#include "machineid/platform.h"
#include "machineid/system.h"
#include "machineid/win32/system_libraries.h"
#include "machineid/win32/system_seams.h"

namespace mc {
namespace {

TEST(Win32Platform, IsTheNtFamily) {
  EXPECT_EQ(SystemPlatform().version.PlatformId(), kPlatformWin32NT);
}

TEST(Win32Platform, DriveQueriesCloseTheDriveAndSayWhyTheyFailed) {
  DeviceSeam& seams = SystemPlatform().device;
  // The test has to hold on any host, so an unreadable drive is accepted as long as a reason is
  // given. The reason is asked for before the unit serial query below makes requests of its own.
  const DriveIdentity identity = ReadDriveIdentity(seams, 0);
  if (identity.serial.empty() && identity.model.empty()) {
    // Wine opens the drive but refuses the request (error 50).
    EXPECT_NE(SystemPlatform().device.LastFailure(), DeviceFailure::kNone);
    EXPECT_FALSE(SystemPlatform().device.LastFailureDetail().empty());
  }
  // An ATA serial field has 20 characters, and the unit serial can be no longer than the 188 bytes
  // its reply has room for.
  EXPECT_LE(identity.serial.size(), 20u);
  EXPECT_LE(ReadScsiUnitSerial(seams, 0).size(), 188u);
}

TEST(Win32Platform, TheAdapterAddressIsTheNodeOfTheRuntimesSequentialUuids) {
  const TCnIp ip(nullptr, {SystemPlatform().modules, SystemPlatform().uuid,
                           SystemPlatform().sockets, SystemCnIpUnit(), kPlatformWin32NT});
  const std::string address = ip.Mac_Address();
  UUID uuid;
  const RPC_STATUS status = UuidCreateSequential(&uuid);
  // Without a network address the runtime gives another status, such as RPC_S_UUID_LOCAL_ONLY. The
  // node is then not an adapter's, and Mac_Address must be empty rather than show it.
  if (status != RPC_S_OK) {
    EXPECT_EQ(address, "");
    return;
  }
  char node[13];
  // The node is the last six bytes of the UUID, Data4[2] to Data4[7]: 12 hex digits and the
  // terminator fill `node`.
  std::snprintf(node, sizeof node, "%02X%02X%02X%02X%02X%02X", uuid.Data4[2], uuid.Data4[3],
                uuid.Data4[4], uuid.Data4[5], uuid.Data4[6], uuid.Data4[7]);
  EXPECT_EQ(address, node);
  // The other form has five separators between the six pairs: 12 + 5 = 17.
  EXPECT_EQ(ip.MacAddress().size(), 17u);
}

TEST(Win32Platform, TheProcessorIdAgreesWithTheSystemAndTheAffinityIsRestored) {
  DWORD_PTR before = 0, system = 0;
  ASSERT_TRUE(GetProcessAffinityMask(GetCurrentProcess(), &before, &system));
  const TCnCpuId cpu(SystemPlatform().processors);
  DWORD_PTR after = 0;
  // Read again as soon as `cpu` is built, so a mask left narrowed by the visits to the processors
  // would show here.
  ASSERT_TRUE(GetProcessAffinityMask(GetCurrentProcess(), &after, &system));
  EXPECT_EQ(after, before);
  SYSTEM_INFO info;
  GetSystemInfo(&info);
  EXPECT_EQ(cpu.ProcessorCount(), static_cast<std::int32_t>(info.dwNumberOfProcessors));
  const std::string id = cpu.FirstProcessorId();
  // Four registers of eight hex digits, with EDX last, from position 24. The assertion stops the
  // test before substr could throw on a shorter string.
  ASSERT_EQ(id.size(), 32u);
  // EDX bit 26 is SSE2, which the system reports by other means.
  const unsigned long edx = std::stoul(id.substr(24, 8), nullptr, 16);
  EXPECT_EQ((edx >> 26) & 1, IsProcessorFeaturePresent(PF_XMMI64_INSTRUCTIONS_AVAILABLE) ? 1u : 0u);
}

TEST(Win32Platform, AProcessorTheSystemLacksIsRefusedNotOutOfReach) {
  ProcessorSeam& processors = SystemPlatform().processors;
  ProcessorSet before;
  ASSERT_TRUE(processors.GetAffinity(before));
  SYSTEM_INFO info;
  GetSystemInfo(&info);
  // Beyond the system's processors, and beyond what a mask word can name.
  for (std::uint32_t missing : {static_cast<std::uint32_t>(info.dwNumberOfProcessors), 200u}) {
    // Processors are numbered from 0, so the processor count is itself the first number missing:
    // with 8 processors, 8. Number 200 does not fit a 64-bit mask and must be refused rather than
    // wrapped to a lower bit. kRefused keeps both apart from a processor that exists but is closed
    // to this process.
    EXPECT_FALSE(processors.SetAffinity(ProcessorSet::Only(missing))) << missing;
    EXPECT_EQ(processors.LastAffinityFailure(), AffinityFailure::kRefused) << missing;
  }
  ProcessorSet after;
  ASSERT_TRUE(processors.GetAffinity(after));
  // A refused request must leave the affinity as it was.
  EXPECT_EQ(after, before);
}

TEST(Win32Platform, LibrariesLoadFromTheSystemDirectoryOnly) {
  // A system DLL planted beside the program under another name must not load.
  char exe[MAX_PATH];
  ASSERT_GT(GetModuleFileNameA(nullptr, exe, MAX_PATH), 0u);
  std::string dir(exe);
  // Keeps the separator at the end, so the file name can be added directly.
  dir.erase(dir.find_last_of("\\/") + 1);
  char systemDir[MAX_PATH];
  ASSERT_GT(GetSystemDirectoryA(systemDir, MAX_PATH), 0u);
  const std::string planted = dir + "planted-rpcrt4.dll";
  // The copy is a real, loadable library, so only the search rule can keep it out. If the copy
  // failed, the refused loads below would prove nothing, hence ASSERT. FALSE lets it replace a
  // copy left by an earlier run.
  ASSERT_TRUE(CopyFileA((std::string(systemDir) + "\\rpcrt4.dll").c_str(), planted.c_str(), FALSE));
  ModuleSeam& modules = SystemPlatform().modules;
  EXPECT_EQ(modules.Load("planted-rpcrt4.dll"), 0u);
  // Both ways: the search flag of newer systems, and the full path that a
  // Windows 7 without KB2533623 gets.
  for (const win32::LibrarySearch how :
       {win32::LibrarySearch::kSystemDirectoryFlag, win32::LibrarySearch::kFullPath}) {
    EXPECT_EQ(win32::LoadSystemLibrary("planted-rpcrt4.dll", how), nullptr);
    // The counterpart of the refusal: the same way of loading must still find the real library, or
    // a loader that finds nothing would pass.
    const HMODULE loaded = win32::LoadSystemLibrary("rpcrt4.dll", how);
    ASSERT_NE(loaded, nullptr);
    EXPECT_NE(GetProcAddress(loaded, "UuidCreateSequential"), nullptr);
    // Each successful load adds to the library's reference count, so each is released again before
    // the next way is tried.
    FreeLibrary(loaded);
    const HMODULE sockets = win32::LoadSystemLibrary("ws2_32.dll", how);
    EXPECT_NE(sockets, nullptr);
    if (sockets) FreeLibrary(sockets);
  }
  // Wine, like Windows 8 and later, has SetDefaultDllDirectories.
  EXPECT_EQ(win32::SystemLibrarySearch(), win32::LibrarySearch::kSystemDirectoryFlag);
  DeleteFileA(planted.c_str());
  const ModuleSeam::Handle rpcrt4 = modules.Load("rpcrt4.dll");
  ASSERT_NE(rpcrt4, 0u);
  EXPECT_NE(modules.Resolve(rpcrt4, "UuidCreateSequential"), nullptr);
  // A missing entry must give null, which callers can test before they call it.
  EXPECT_EQ(modules.Resolve(rpcrt4, "NoSuchEntry"), nullptr);
  modules.Free(rpcrt4);
}

}  // namespace
}  // namespace mc
