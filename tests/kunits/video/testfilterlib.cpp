// A filter library for the registration tests: it registers one class whose
// objects are the framework's null renderer, and unregisters it again. Built
// once as it is and once with KTEST_HANG, whose registration asks only after
// a second, longer than the tests wait, then makes an object of the
// framework, and tells what its registration was answered.

#include <atomic>
#include <chrono>
#include <thread>

#include "media/core/uuids.h"
#include "video/filterlibrary.h"

using namespace kolvarin;

namespace {

constexpr media::CLSID kTestClass{0x6B7C1F20, 0x3D44, 0x4B0E, {0x9A, 0x51, 0x0C, 0x2E, 0x77, 0x14, 0xA0, 0x01}};
media::HRESULT (*createInstance)(const media::CLSID*, const media::IID*, void**) = nullptr;
// What the late registration was answered; 1 (S_FALSE) until it was.
std::atomic<media::HRESULT> lateAnswer{media::S_FALSE};

media::IBaseFilter* Create()
{
    void* filter = nullptr;
    createInstance(&media::CLSID_NullRenderer, &media::IBaseFilter::iid, &filter);
    return static_cast<media::IBaseFilter*>(filter);
}

} // namespace

extern "C" __attribute__((visibility("default"))) media::HRESULT
DllRegisterServer(const video::TKFilterRegistrar* registrar)
{
#ifdef KTEST_HANG
    std::this_thread::sleep_for(std::chrono::seconds(1));
#endif
    createInstance = registrar->CreateInstance;
    const media::HRESULT answer =
        registrar->RegisterClass(registrar->Context, &kTestClass, u"Test Library Renderer", 0x600000,
                                 &media::CLSID_LegacyAmFilterCategory, &media::MEDIATYPE_Video, &Create);
#ifdef KTEST_HANG
    // The framework's own objects are still made for it.
    if (media::IBaseFilter* filter = Create())
        filter->Release();
    lateAnswer = answer;
#endif
    return answer;
}

extern "C" __attribute__((visibility("default"))) media::HRESULT KtestLateAnswer() { return lateAnswer; }

extern "C" __attribute__((visibility("default"))) media::HRESULT
DllUnregisterServer(const video::TKFilterRegistrar* registrar)
{
    return registrar->UnregisterClass(registrar->Context, &kTestClass);
}
