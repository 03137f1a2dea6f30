// The clipper: it only names the window whose visible client area a blit
// onto the primary surface may touch; user/ does the clipping.
#include "../host/host.h"
#include "../user/user.h"
#include "ddraw_impl.h"

namespace ddraw {

Clipper::~Clipper() { parent_->Forget(this); }

HRESULT Clipper::QueryInterface(REFIID iid, void** out) {
    if (!out) return DDERR_INVALIDPARAMS;
    *out = nullptr;
    if (!SameIid(iid, kIID_IDirectDrawClipper) && !SameIid(iid, kIID_IUnknown)) return E_NOINTERFACE;
    AddRef();
    *out = static_cast<IDirectDrawClipper*>(this);
    return DD_OK;
}

HRESULT Clipper::SetHWnd(DWORD flags, HWND window) {
    if (host::Get().ShouldFail(host::Fault::ClipperSetHWnd)) return DDERR_GENERIC;
    if (flags != 0) return DDERR_INVALIDPARAMS;
    // A null window detaches the clipper from any window.
    if (window && !user::IsWindowHandle(window)) return DDERR_INVALIDPARAMS;
    window_ = window;
    return DD_OK;
}

HRESULT Clipper::GetHWnd(HWND* window) {
    if (!window) return DDERR_INVALIDPARAMS;
    *window = window_;
    return DD_OK;
}

}  // namespace ddraw
