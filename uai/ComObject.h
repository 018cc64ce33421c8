/*
 * Supplies the IUnknown part of an object through a template that the implementing class derives
 * from. An object starts with one reference owned by its creator; QueryInterface adds one for each
 * pointer it gives out, and the Release that reaches zero deletes it.
 */
#pragma once

#include "VeskUai/VeskUai.h"

#include <atomic>

namespace uai {

// Reference counting and QueryInterface for a class that exposes one interface.
template <typename Implementation, typename Interface> class ComObject : public Interface {
public:
    HRESULT QueryInterface(REFIID riid, void **object) override
    {
        if (object == nullptr) {
            return E_POINTER;
        }
        *object = nullptr;
        if (riid == InterfaceId() || riid == IID_IUnknown) {
            *object = static_cast<Interface *>(this);
            AddRef();
            return S_OK;
        }
        return E_NOINTERFACE;
    }

    ULONG AddRef() override { return static_cast<ULONG>(++references); }

    ULONG Release() override
    {
        // Kept in a local because the member is gone after delete.
        const int32_t remaining = --references;
        if (remaining == 0) {
            delete this;
        }
        return static_cast<ULONG>(remaining);
    }

    // Virtual so that "delete this" also runs the derived class's destructor.
    virtual ~ComObject() = default;

protected:
    static const GUID &InterfaceId() { return Implementation::InterfaceIdentifier; }

private:
    std::atomic<int32_t> references{1};
};

} // namespace uai
