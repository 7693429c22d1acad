// SetAccessCode: prepares the access-code table of TulmoToolII at install
// time. Run it as an administrator (the table lives under
// HKEY_LOCAL_MACHINE):
//
//   SetAccessCode <role> <code>   stores the code for the role (a number or
//                                 supplier, service, checker, factory,
//                                 admin, firmloader)
//   SetAccessCode /clear          removes every entry
//
// Entries are compared in the order they were first written, so write the
// table in its order of comparison. Exit code 0 on success, 1 for a usage
// error, 2 when the registry or the crypto provider failed.
#include "AccessCodes.h"
#include "UserRole.h"
#include <cstdio>
#include <cstring>

namespace {

int Usage()
{
    fprintf(stderr, "usage: SetAccessCode <role> <code>\n"
                    "       SetAccessCode /clear\n"
                    "roles: 1 supplier, 2 service, 4 checker, 5 factory, 6 admin, 7 firmloader\n");
    return 1;
}

int Failed(const char* pszWhat, LONG error)
{
    fprintf(stderr, "SetAccessCode: %s failed (error %ld)\n", pszWhat, (long)error);
    return 2;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc == 2 && (_stricmp(argv[1], "/clear") == 0 || _stricmp(argv[1], "-clear") == 0)) {
        LONG r = ClearAccessCodes(HKEY_LOCAL_MACHINE);
        return r == ERROR_SUCCESS ? 0 : Failed("clearing the table", r);
    }
    if (argc != 3)
        return Usage();
    const int role = ParseUserRole(argv[1]);
    if (role == RoleNone) {
        fprintf(stderr, "SetAccessCode: unknown role \"%s\"\n", argv[1]);
        return Usage();
    }
    if (!argv[2][0]) {
        fprintf(stderr, "SetAccessCode: the code is empty\n");
        return Usage();
    }
    if (strlen(argv[2]) > kAccessCodeMaxLength) {
        fprintf(stderr, "SetAccessCode: the code is longer than %u characters\n", (unsigned)kAccessCodeMaxLength);
        return Usage();
    }
    LONG r = WriteAccessCode(role, argv[2], HKEY_LOCAL_MACHINE);
    if (r != ERROR_SUCCESS)
        return Failed("writing the entry", r);
    printf("access code stored for role %d (%s)\n", role, GetUserRoleName(role));
    return 0;
}
