// The Surface test double of the effect library's and the benchmark's tests: a MemorySurface that
// logs each call ("dst.Lock", ...) into a shared journal, counts and records what it was given, and
// answers with injected results or scripts where a test sets them.
#pragma once

#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "forwarding_surface.h"
#include "fx/memory_surface.h"

namespace fxtest {

using Journal = std::vector<std::string>;

class JournalingSurface final : public ForwardingSurface {
  public:
    JournalingSurface(std::string name, Journal* journal, int width = 16, int height = 16, int format = 565)
        : JournalingSurface(std::move(name), journal, fx::MemorySurface::Create(width, height, format)) {}

    // Lock: a scripted failure (popped per call; an empty script or DD_OK goes on), else
    // lockResult, else the real Lock. A failing Lock locks nothing.
    std::deque<fx::HRESULT> lockScript;
    fx::HRESULT lockResult = fx::DD_OK;
    bool nullPixels = false;                 // Lock succeeds but gives no memory
    fx::HRESULT unlockResult = fx::DD_OK;    // Unlock, after the real unlock
    fx::HRESULT descResult = fx::DD_OK;      // GetSurfaceDesc
    fx::HRESULT bltResult = fx::DD_OK;       // Blt and BltFast answer it without calling through
    std::deque<fx::HRESULT> restoreScript;   // popped per Restore; empty: DD_OK
    std::deque<fx::HRESULT> bltStatusScript; // popped per GetBltStatus; empty: bltStatusAfter
    fx::HRESULT bltStatusAfter = fx::DD_OK;

    int locks = 0; // that succeeded
    int unlocks = 0;
    int bltStatusCalls = 0;
    std::vector<std::uint32_t> bltFlags; // of every Blt and BltFast, in order
    std::vector<fx::DDBLTFX> bltFxs;     // of every Blt given one

    fx::MemorySurface& inner() { return *inner_; }

    fx::HRESULT Lock(fx::RECT* rect, fx::DDSURFACEDESC* desc, std::uint32_t flags, void* event) override {
        Log("Lock");
        if (!lockScript.empty()) {
            const fx::HRESULT hr = lockScript.front();
            lockScript.pop_front();
            if (hr != fx::DD_OK) return hr;
        }
        if (lockResult != fx::DD_OK) return lockResult;
        const fx::HRESULT hr = inner_->Lock(rect, desc, flags, event);
        if (hr == fx::DD_OK) {
            ++locks;
            if (nullPixels) desc->lpSurface = nullptr;
        }
        return hr;
    }
    fx::HRESULT Unlock(void* p) override {
        Log("Unlock");
        ++unlocks;
        const fx::HRESULT hr = inner_->Unlock(p);
        return unlockResult != fx::DD_OK ? unlockResult : hr;
    }
    fx::HRESULT GetSurfaceDesc(fx::DDSURFACEDESC* d) override {
        Log("GetSurfaceDesc");
        return descResult != fx::DD_OK ? descResult : inner_->GetSurfaceDesc(d);
    }
    fx::HRESULT BltFast(std::int32_t x, std::int32_t y, fx::Surface* src, const fx::RECT* r,
                        std::uint32_t flags) override {
        Log("BltFast");
        bltFlags.push_back(flags);
        if (bltResult != fx::DD_OK) return bltResult;
        return inner_->BltFast(x, y, src, r, flags);
    }
    fx::HRESULT Blt(const fx::RECT* d, fx::Surface* src, const fx::RECT* s, std::uint32_t flags,
                    const fx::DDBLTFX* bltFx) override {
        Log("Blt");
        bltFlags.push_back(flags);
        if (bltFx) bltFxs.push_back(*bltFx);
        if (bltResult != fx::DD_OK) return bltResult;
        return inner_->Blt(d, src, s, flags, bltFx);
    }
    fx::HRESULT GetBltStatus(std::uint32_t) override {
        Log("GetBltStatus");
        ++bltStatusCalls;
        return Next(bltStatusScript, bltStatusAfter);
    }
    fx::HRESULT Restore() override {
        Log("Restore");
        return Next(restoreScript, fx::DD_OK);
    }

  private:
    JournalingSurface(std::string name, Journal* journal, std::unique_ptr<fx::MemorySurface> inner)
        : ForwardingSurface(*inner), name_(std::move(name)), journal_(journal), inner_(std::move(inner)) {}

    void Log(const char* op) {
        if (journal_) journal_->push_back(name_ + "." + op);
    }
    static fx::HRESULT Next(std::deque<fx::HRESULT>& script, fx::HRESULT otherwise) {
        if (script.empty()) return otherwise;
        const fx::HRESULT hr = script.front();
        script.pop_front();
        return hr;
    }

    std::string name_;
    Journal* journal_;
    std::unique_ptr<fx::MemorySurface> inner_;
};

} // namespace fxtest
