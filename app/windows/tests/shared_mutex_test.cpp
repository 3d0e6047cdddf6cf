// The named mutexes that elevated and normal instances of the user share:
// created with the user's own descriptor, found again by name.

#include <windows.h>

#include <aclapi.h>
#include <gtest/gtest.h>

#include <string>

#include "app/instance/shared_mutex_win.h"
#include "app/delivery/typing_lock_win.h"

namespace {

TEST(SharedMutex, CreatedForTheUserAndFoundAgainByName)
{
    const std::string name = "SerWedgeTests.Shared." + std::to_string(GetCurrentProcessId());
    HANDLE first = CreateSharedMutex(name, true);
    ASSERT_NE(first, nullptr) << GetLastError();
    EXPECT_NE(GetLastError(), static_cast<DWORD>(ERROR_ALREADY_EXISTS));

    // Its DACL is the descriptor's: not the default one of the process.
    PACL dacl = nullptr;
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    ASSERT_EQ(GetSecurityInfo(first, SE_KERNEL_OBJECT, DACL_SECURITY_INFORMATION, nullptr, nullptr, &dacl,
                              nullptr, &descriptor),
              static_cast<DWORD>(ERROR_SUCCESS));
    ASSERT_NE(dacl, nullptr);
    EXPECT_EQ(dacl->AceCount, 2); // the user and the system
    LocalFree(descriptor);

    // A second instance: told that it exists, and able to wait on it and release it.
    HANDLE second = CreateSharedMutex(name, false);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ALREADY_EXISTS));
    HANDLE opened = OpenMutexA(SYNCHRONIZE | MUTEX_MODIFY_STATE, FALSE, name.c_str());
    ASSERT_NE(opened, nullptr) << GetLastError();
    ReleaseMutex(first);
    EXPECT_EQ(WaitForSingleObject(opened, 1000), static_cast<DWORD>(WAIT_OBJECT_0));
    EXPECT_TRUE(ReleaseMutex(opened));
    CloseHandle(opened);
    CloseHandle(second);
    CloseHandle(first);
}

} // namespace
