// What the plug-ins' pipes, keys, descriptors and log checks rely on in the
// wine that runs the tests: if one of these changes, the tests built on it
// say nothing any more.
#include "PluginFixture.h"

#include <aclapi.h>

#include <thread>

namespace {

// The steps run in order on one pipe instance: unconnected, connected, carrying data, then left by
// its client. Each ReadFile depends on the state the step before it left.
TEST(WineFacts, PipeInstanceBeforeAndAfterAClient)
{
    const wchar_t name[] = L"\\\\.\\pipe\\TxWineFactsPipe";
    // FILE_FLAG_FIRST_PIPE_INSTANCE makes creation fail if an instance of this name already
    // exists. With the limit of one instance, the client below can only reach this server.
    CHandle server(CreateNamedPipeW(name, PIPE_ACCESS_DUPLEX | FILE_FLAG_FIRST_PIPE_INSTANCE,
                                    PIPE_TYPE_BYTE | PIPE_READMODE_BYTE | PIPE_WAIT | PIPE_REJECT_REMOTE_CLIENTS, 1, 0,
                                    0, 3000, NULL));
    ASSERT_TRUE(server.IsValid());
    BYTE buf[4];
    DWORD got = 0;
    // No client has opened the pipe yet, so this read must fail at once with ERROR_PIPE_LISTENING;
    // if it blocked, the test would hang here.
    EXPECT_FALSE(ReadFile(server, buf, 4, &got, NULL));
    EXPECT_EQ((DWORD)ERROR_PIPE_LISTENING, GetLastError()) << "reading an unconnected instance";

    // A client connects without ConnectNamedPipe.
    CHandle client(CreateFileW(name, GENERIC_READ | GENERIC_WRITE, 0, NULL, OPEN_EXISTING, 0, NULL));
    ASSERT_TRUE(client.IsValid());
    ULONG pid = 0;
    // Client and server live in this same process, so the reported client id must be our own.
    EXPECT_TRUE(GetNamedPipeClientProcessId(server, &pid));
    EXPECT_EQ(GetCurrentProcessId(), pid);

    // A one-byte write is a one-byte read (the writer waits for the reader
    // with the default buffer, so it writes from another thread).
    std::thread writer([h = client.Get()] {
        DWORD written = 0;
        WriteFile(h, "\x03", 1, &written, NULL);
    });
    // The buffer offers four bytes, yet got must be 1: a byte-mode read returns what arrived and
    // does not wait to fill the buffer.
    EXPECT_TRUE(ReadFile(server, buf, 4, &got, NULL));
    EXPECT_EQ(1u, got);
    writer.join();

    client.Close();
    // Once the only client has closed, a server read must fail with ERROR_BROKEN_PIPE instead of
    // waiting.
    EXPECT_FALSE(ReadFile(server, buf, 4, &got, NULL));
    EXPECT_EQ((DWORD)ERROR_BROKEN_PIPE, GetLastError()) << "a client gone";
}

// Writes value X under the key without a trailing backslash, then opens the key with one and
// expects to read the same value back.
TEST(WineFacts, TrailingBackslashKeyIsTheKey)
{
    const wchar_t key[] = L"Software\\TxWineFactsKey";
    // The result is ignored because the key usually does not exist; deleting first removes a
    // leftover from an earlier run.
    RegDeleteTreeW(HKEY_CURRENT_USER, key);
    const DWORD one = 1;
    ASSERT_EQ(ERROR_SUCCESS, RegSetKeyValueW(HKEY_CURRENT_USER, key, L"X", REG_DWORD, &one, sizeof one));
    HKEY h = NULL;
    ASSERT_EQ(ERROR_SUCCESS, RegOpenKeyExW(HKEY_CURRENT_USER, L"Software\\TxWineFactsKey\\", 0, KEY_READ, &h));
    DWORD value = 0, cb = sizeof value;
    EXPECT_EQ(ERROR_SUCCESS, RegQueryValueExW(h, L"X", NULL, NULL, reinterpret_cast<BYTE*>(&value), &cb));
    EXPECT_EQ(1u, value);
    RegCloseKey(h);
    RegDeleteTreeW(HKEY_CURRENT_USER, key);
}

// The mapping is created with a DACL holding exactly one ACE, and exactly one ACE must come back
// through GetSecurityInfo.
TEST(WineFacts, DescriptorOfANamedObjectReadsBack)
{
    SECURITY_DESCRIPTOR sd;
    InitializeSecurityDescriptor(&sd, SECURITY_DESCRIPTOR_REVISION);
    // The 256 bytes hold the ACL header plus one access-allowed ACE carrying a SID of at most
    // SECURITY_MAX_SID_SIZE.
    BYTE aclBuf[256];
    PACL acl = reinterpret_cast<PACL>(aclBuf);
    InitializeAcl(acl, sizeof aclBuf, ACL_REVISION);
    BYTE sid[SECURITY_MAX_SID_SIZE];
    DWORD cb = sizeof sid;
    CreateWellKnownSid(WinAuthenticatedUserSid, NULL, sid, &cb);
    AddAccessAllowedAce(acl, ACL_REVISION, FILE_MAP_READ, sid);
    SetSecurityDescriptorDacl(&sd, TRUE, acl, FALSE);
    SECURITY_ATTRIBUTES sa = {sizeof sa, &sd, FALSE};
    CHandle h(CreateFileMappingW(INVALID_HANDLE_VALUE, &sa, PAGE_READWRITE, 0, 96, L"TxWineFactsMapping"));
    ASSERT_TRUE(h.IsValid());
    PACL dacl = NULL;
    PSECURITY_DESCRIPTOR got = NULL;
    // GetSecurityInfo allocates got, and dacl points into it, so dacl must not be used after
    // LocalFree(got).
    ASSERT_EQ((DWORD)ERROR_SUCCESS,
              GetSecurityInfo(h, SE_KERNEL_OBJECT, DACL_SECURITY_INFORMATION, NULL, NULL, &dacl, NULL, &got));
    ASSERT_NE(nullptr, dacl);
    EXPECT_EQ(1, dacl->AceCount);
    LocalFree(got);
}

class WineFactsFiles : public PluginTest {};

TEST_F(WineFactsFiles, SymlinkedFolderIsAReparsePointSymlinkedFileIsNot)
{
    const std::wstring real = Folder() + L"\\real";
    ASSERT_TRUE(CreateDirectoryW(real.c_str(), NULL));
    const std::wstring file = real + L"\\a.txt";
    ASSERT_TRUE(CHandle(CreateFileW(file.c_str(), GENERIC_WRITE, 0, NULL, CREATE_ALWAYS, 0, NULL)).IsValid());
    ASSERT_TRUE(MakeSymlink(real, Folder() + L"\\dirlink"));
    ASSERT_TRUE(MakeSymlink(file, Folder() + L"\\filelink.txt"));
    // The folder symlink must carry FILE_ATTRIBUTE_REPARSE_POINT, while the file symlink must not.
    EXPECT_TRUE(GetFileAttributesW((Folder() + L"\\dirlink").c_str()) & FILE_ATTRIBUTE_REPARSE_POINT);
    EXPECT_FALSE(GetFileAttributesW((Folder() + L"\\filelink.txt").c_str()) & FILE_ATTRIBUTE_REPARSE_POINT);
    // A hard link is seen in the link count.
    ASSERT_TRUE(CreateHardLinkW((Folder() + L"\\hard.txt").c_str(), file.c_str(), NULL));
    {
        CHandle f(CreateFileW(file.c_str(), FILE_READ_ATTRIBUTES, FILE_SHARE_READ, NULL, OPEN_EXISTING, 0, NULL));
        BY_HANDLE_FILE_INFORMATION info = {};
        EXPECT_TRUE(GetFileInformationByHandle(f, &info));
        // a.txt plus hard.txt makes the count 2; the symlink filelink.txt does not add to it.
        EXPECT_EQ(2u, info.nNumberOfLinks);
    }
    // Folders and files we made are ours.
    CHandle dir(CreateFileW(Folder().c_str(), READ_CONTROL, FILE_SHARE_READ | FILE_SHARE_WRITE, NULL, OPEN_EXISTING,
                            FILE_FLAG_BACKUP_SEMANTICS, NULL));
    PSID owner = NULL;
    PSECURITY_DESCRIPTOR sd = NULL;
    // The owner of the fixture folder is compared with the user SID in this process's token.
    ASSERT_EQ((DWORD)ERROR_SUCCESS,
              GetSecurityInfo(dir, SE_FILE_OBJECT, OWNER_SECURITY_INFORMATION, &owner, NULL, NULL, NULL, &sd));
    HANDLE hToken = NULL;
    OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &hToken);
    CHandle token(hToken);
    // Sized for TOKEN_USER plus the largest possible SID, so one GetTokenInformation call is
    // enough.
    BYTE buf[sizeof(TOKEN_USER) + SECURITY_MAX_SID_SIZE];
    DWORD n = 0;
    ASSERT_TRUE(GetTokenInformation(token, TokenUser, buf, sizeof buf, &n));
    EXPECT_TRUE(EqualSid(owner, reinterpret_cast<TOKEN_USER*>(buf)->User.Sid));
    LocalFree(sd);
    RemoveLink(Folder() + L"\\dirlink");
    RemoveLink(Folder() + L"\\filelink.txt");
}

}  // namespace
