// The library as the program meets it: only the public header and the exported factory.
#include "VeskUai/VeskUai.h"

#include <dlfcn.h>
#include <gtest/gtest.h>

TEST(Boundary, FactoryRejectsANullAddress)
{
    EXPECT_EQ(VeskUaiCreateSession(nullptr), E_INVALIDARG);
}

TEST(Boundary, NewSessionStateAndReferenceCounting)
{
    IVeskUaiSession *session = nullptr;
    ASSERT_EQ(VeskUaiCreateSession(&session), S_OK);
    ASSERT_NE(session, nullptr);
    EXPECT_FALSE(session->IsDevelopmentEnvironment());

    // The non-null start value shows that the call writes the pointer itself. Before a login the
    // token is an empty string, not a null pointer.
    char *token = reinterpret_cast<char *>(1);
    ASSERT_EQ(session->GetToken(&token), S_OK);
    ASSERT_NE(token, nullptr);
    EXPECT_EQ(token[0], '\0');
    // FreeMemory answers non-zero for a block it released and 0 for null.
    EXPECT_NE(session->FreeMemory(token), 0);
    EXPECT_EQ(session->FreeMemory(nullptr), 0);

    // Both ids must yield the very same pointer. The count goes from 1 to 2 in QueryInterface and
    // back to 1 in Release.
    for (const GUID &iid : {IID_IVeskUaiSession, IID_IUnknown}) {
        void *object = nullptr;
        ASSERT_EQ(session->QueryInterface(iid, &object), S_OK);
        EXPECT_EQ(object, static_cast<void *>(session));
        EXPECT_EQ(session->Release(), 1u) << "QueryInterface added one reference";
    }
    const GUID other = {0x12345678, 0x1234, 0x1234, {1, 2, 3, 4, 5, 6, 7, 8}};
    // An unknown interface must also overwrite the caller's pointer with null, hence the non-null
    // start value.
    void *object = reinterpret_cast<void *>(1);
    EXPECT_EQ(session->QueryInterface(other, &object), E_NOINTERFACE);
    EXPECT_EQ(object, nullptr);
    EXPECT_EQ(session->QueryInterface(IID_IVeskUaiSession, nullptr), E_POINTER);

    EXPECT_EQ(session->AddRef(), 2u);
    EXPECT_EQ(session->Release(), 1u);
    // The last reference is gone here, so session must not be used afterwards.
    EXPECT_EQ(session->Release(), 0u);
}

TEST(Boundary, OperationsSitInTheirSlots)
{
    IVeskUaiSession *session = nullptr;
    ASSERT_EQ(VeskUaiCreateSession(&session), S_OK);
    // The object's first word points to its table of virtual functions. Calling by index checks
    // the binary layout: reordering the interface's methods would still compile for calls by name
    // but would break here. Slots 4 and 5 set and clear the flag that slot 3 reads.
    void **table = *reinterpret_cast<void ***>(session);
    using Flag = bool (*)(IVeskUaiSession *);
    using Action = void (*)(IVeskUaiSession *);
    using TokenCopy = HRESULT (*)(IVeskUaiSession *, char **);
    reinterpret_cast<Action>(table[4])(session);
    EXPECT_TRUE(reinterpret_cast<Flag>(table[3])(session));
    reinterpret_cast<Action>(table[5])(session);
    EXPECT_FALSE(session->IsDevelopmentEnvironment());
    char *token = nullptr;
    EXPECT_EQ(reinterpret_cast<TokenCopy>(table[10])(session, &token), S_OK);
    EXPECT_EQ(reinterpret_cast<int32_t (*)(IVeskUaiSession *, void *)>(table[6])(session, token), 1);
    session->Release();
}

TEST(Boundary, TheFactoryIsTheOnlyExport)
{
    Dl_info info{};
    ASSERT_NE(dladdr(reinterpret_cast<void *>(&VeskUaiCreateSession), &info), 0);
    // RTLD_NOLOAD yields a handle only if the library is already loaded, so the lookups below go
    // to the one that supplied the factory. The handle counts as a reference, which dlclose gives
    // back.
    void *library = dlopen(info.dli_fname, RTLD_NOW | RTLD_NOLOAD);
    ASSERT_NE(library, nullptr);
    EXPECT_NE(dlsym(library, "VeskUaiCreateSession"), nullptr);
    EXPECT_EQ(dlsym(library, "_ZN3uai9FreeBlockEPv"), nullptr) << "internals stay hidden";
    dlclose(library);
}
