#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <set>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "core/Connector.h"
#include "core/InstSymbol.h"
#include "core/SymbolTable.h"
#include "editor/support/FacePrimitives.h"
#include "engine/Timers.h"
#include "platform/win32/DebugOutput.h"
#include "plugin/RunMode.h"
#include "tests/components/system/SdkTestFixture.h"
#include "tests/plugin/AllocationProbe.h"

using Gdiplus::ARGB;
using Gdiplus::Bitmap;
using Gdiplus::Color;
using Gdiplus::PointF;
using Gdiplus::RectF;

namespace {

// The fixture module's connectors: inputs and outputs alike, in this order, then MIDI.
constexpr int kModuleTypes[] = {kConnectorString,     kConnectorFloat,      kConnectorInt,        kConnectorBoolean,
                                kConnectorPoint,      kConnectorArea,       kConnectorColour,     kConnectorBitmap,
                                kConnectorFloatArray, kConnectorIntArray,   kConnectorPointArray, kConnectorStringArray,
                                kConnectorMono,       kConnectorTrigger,    kConnectorMono4,      kConnectorMonoBoolean};
constexpr int kTriggerInput = 13;
constexpr int kBitmapOutput = 7;
constexpr int kMidi = 16;
constexpr BYTE kGuard = 0xA5;

// The host values every source delivers, whatever its type.
const CString kText = "tone";
constexpr float kFloat = 2.5f;
constexpr int kInt = -7;
const PointF kPoint(1.5f, -2.0f);
const RectF kArea(1, 2, 3, 4);
constexpr ARGB kColour = 0x80112233;
constexpr ARGB kSourcePixel = 0x80102030;   // pixel (2, 0) of the 3 x 1 source bitmap
const std::vector<float> kFloats{0.5f, -1.0f, 3.0f};
const std::vector<int> kInts{4, -5};
const std::vector<PointF> kPoints{{1, 2}, {3, 4}};
const std::vector<CString> kStrings{"a", "bc", ""};

class CValueSource : public CInst {
public:
    CValueSource(CInstCustom* pParent, int type) : CInst(0, pParent, nullptr), m_bitmap(3, 1, PixelFormat32bppARGB)
    {
        auto* pOut = new CConnectorOut(this, 0, 4, 1);
        m_outputs.push_back(pOut);
        pOut->SetType(type);
        m_bitmap.SetPixel(2, 0, Color(kSourcePixel));
    }
    CString R2L_GetString(DWORD id, int) override { Asked(id); return kText; }
    float R2L_GetFloat(DWORD id, int) override { Asked(id); return kFloat; }
    int R2L_GetInt(DWORD id, int) override { Asked(id); return kInt; }
    bool R2L_GetBoolean(DWORD id, int) override { Asked(id); return true; }
    PointF R2L_GetPoint(DWORD id, int) override { Asked(id); return kPoint; }
    RectF* R2L_GetArea(DWORD id, int) override { Asked(id); return &m_area; }
    ARGB* R2L_GetColor(DWORD id, int) override { Asked(id); return &m_colour; }
    Bitmap* R2L_GetBitmap(DWORD id, int) override { Asked(id); return &m_bitmap; }
    std::vector<float>* R2L_GetFloatArray(DWORD id, int) override { Asked(id); return &m_floats; }
    std::vector<int>* R2L_GetIntArray(DWORD id, int) override { Asked(id); return &m_ints; }
    std::vector<PointF>* R2L_GetPointArray(DWORD id, int) override { Asked(id); return &m_points; }
    std::vector<CString>* R2L_GetStringArray(DWORD id, int) override { Asked(id); return &m_strings; }

    std::vector<DWORD> m_ids;
    std::vector<std::thread::id> m_threads;

private:
    void Asked(DWORD id)
    {
        m_ids.push_back(id);
        m_threads.push_back(std::this_thread::get_id());
    }
    RectF m_area = kArea;
    ARGB m_colour = kColour;
    Bitmap m_bitmap;
    std::vector<float> m_floats = kFloats;
    std::vector<int> m_ints = kInts;
    std::vector<PointF> m_points = kPoints;
    std::vector<CString> m_strings = kStrings;
};

class SdkCallbackTest : public CSdkTestFixture {
protected:
    SdkCallbackTest() : CSdkTestFixture(QUARNEL_SDK_TYPES_FIXTURE, "FixtureSdkTypesReset") {}

    CInstSdk* Bound()
    {
        SSdkRecord rec;
        rec.module = "FixtureSdkTypes";
        rec.inputs.clear();
        rec.outputs.clear();
        CInstSdk* p = Loaded(rec.Make());
        EXPECT_TRUE(p->HasInstance());
        return p;
    }
    DWORD NextId() { return ++m_id; }
    ULONGLONG Fired(CInstSdk* p, int output) const { return p->GetOutput(output)->GetTriggerCount(); }

    DWORD m_id = 5000;
};

const BYTE* PixelAddress(const BYTE* pPixels, int stride, int x, int y) { return pPixels + y * stride + 4 * x; }

ARGB PixelOf(Bitmap* pBitmap, int x, int y)
{
    Color c;
    EXPECT_EQ(pBitmap->GetPixel(x, y, &c), Gdiplus::Ok);
    return c.GetValue();
}

}  // namespace

TEST_F(SdkCallbackTest, BitmapOutputShowsTheModulesPixels)
{
    auto pixels = Proc<BYTE* (*)()>("FixtureSdkTypesPixels")();
    auto setPixel = Proc<void (*)(int, int, UINT32)>("FixtureSdkTypesSetPixel");
    auto setStride = Proc<void (*)(int)>("FixtureSdkTypesSetStride");
    const std::vector<BYTE> guard(pixels + 40, pixels + 56);
    ASSERT_EQ(guard, std::vector<BYTE>(16, kGuard));

    CInstSdk* p = Bound();
    setPixel(1, 1, 0xFF112233);
    p->L2R_TriggerId(NextId(), kBitmapOutput);
    Bitmap* pBitmap = p->R2L_GetBitmap(0, kBitmapOutput);
    ASSERT_NE(pBitmap, nullptr);
    EXPECT_EQ(pBitmap->GetWidth(), 4u);
    EXPECT_EQ(pBitmap->GetHeight(), 2u);
    EXPECT_EQ(PixelOf(pBitmap, 1, 1), 0xFF112233u);
    // The module changes a pixel after the call: the host's bitmap shows it.
    setPixel(3, 0, 0x80FFFFFF);
    EXPECT_EQ(PixelOf(pBitmap, 3, 0), 0x80FFFFFFu);

    // The next value and the instance's end delete the host's bitmaps, never the module's memory.
    p->L2R_TriggerId(NextId(), kBitmapOutput);
    ASSERT_NE(p->R2L_GetBitmap(0, kBitmapOutput), nullptr);
    EXPECT_EQ(PixelOf(p->R2L_GetBitmap(0, kBitmapOutput), 3, 0), 0x80FFFFFFu);
    p->DeleteInstance();
    EXPECT_EQ(p->R2L_GetBitmap(0, kBitmapOutput), nullptr);
    UINT32 kept = 0;
    std::memcpy(&kept, PixelAddress(pixels, 20, 1, 1), 4);
    EXPECT_EQ(kept, 0xFF112233u);
    EXPECT_EQ(std::vector<BYTE>(pixels + 40, pixels + 56), guard);

    // Rows that cannot hold four whole pixels give a value without bitmap; the output still fires.
    for (int stride : {18, 12}) {
        SCOPED_TRACE(stride);
        CInstSdk* pOther = Bound();
        setStride(stride);
        const ULONGLONG before = Fired(pOther, kBitmapOutput);
        pOther->L2R_TriggerId(NextId(), kBitmapOutput);
        EXPECT_EQ(Fired(pOther, kBitmapOutput), before + 1);
        ASSERT_NE(pOther->GetOutputValue(kBitmapOutput), nullptr);
        EXPECT_EQ(pOther->R2L_GetBitmap(0, kBitmapOutput), nullptr);
    }
}

TEST_F(SdkCallbackTest, CallbackErrorsWaitUntilTheModuleHasReturned)
{
    auto setBad = Proc<void (*)(int)>("FixtureSdkTypesSetBad");
    auto completed = Proc<int (*)()>("FixtureSdkTypesCompleted");
    auto badAnswer = Proc<void* (*)()>("FixtureSdkTypesBadAnswer");
    struct Case {
        int bad;
        bool block;
        const char* text;
    } cases[] = {
        {1, false, "InputCallback: Not implemented"},
        {2, false, "OutputCallback: Not implemented"},
        {1, true, "InputCallback: Not implemented"},
        {2, true, "OutputCallback: Not implemented"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.text) + (c.block ? " in block calls" : " in an event"));
        CInstSdk* p = Bound();
        p->Start();   // the module keeps the callbacks for its block calls
        setBad(c.bad);
        ClearDebugOutput();
        const int before = completed();
        if (c.block) {
            for (int i = 0; i < 3; ++i)
                EXPECT_NO_THROW(p->BlockDone(64));
            EXPECT_EQ(completed(), before + 3);
            int told = 0;
            for (const CString& line : TakeDebugOutput())
                told += line.Find(c.text) >= 0 ? 1 : 0;
            EXPECT_EQ(told, 1);
        } else {
            std::string raised;
            try {
                p->L2R_TriggerId(NextId(), kTriggerInput);
            } catch (const std::runtime_error& e) {
                raised = e.what();
            }
            EXPECT_EQ(raised, c.text);
            EXPECT_EQ(completed(), before + 1);
            EXPECT_EQ(Fired(p, kTriggerInput), 1u);   // what the module did before the error stands
        }
        EXPECT_EQ(Fired(p, kMidi), 0u);
        if (c.bad == 1) {
            EXPECT_EQ(badAnswer(), nullptr);
        }
        setBad(0);
    }
}

TEST_F(SdkCallbackTest, EveryValueTypeCrossesBothCallbacks)
{
    using Check = std::function<void(CInstSdk*, int)>;
    using InCheck = std::function<void(const void*)>;
    const InCheck none = [](const void* v) { EXPECT_EQ(v, nullptr); };
    const Check nothing = [](CInstSdk* p, int n) {
        ASSERT_NE(p->GetOutputValue(n), nullptr);
        EXPECT_EQ(p->GetOutputValue(n)->GetType(), kVariantNothing);
    };
    auto floats = [](const float* f, UINT32 n) { return std::vector<float>(f, f + n); };
    struct Row {
        InCheck in;    // the module-side value the module read
        Check out;     // the output's own getter after the module set it
    };
    const Row rows[] = {
        {[](const void* v) { EXPECT_STREQ(static_cast<const char*>(v), kText.GetString()); },
         [](CInstSdk* p, int n) { EXPECT_EQ(p->R2L_GetString(0, n), kText); }},
        {[](const void* v) { EXPECT_EQ(*static_cast<const float*>(v), kFloat); },
         [](CInstSdk* p, int n) { EXPECT_EQ(p->R2L_GetFloat(0, n), kFloat); }},
        {[](const void* v) { EXPECT_EQ(*static_cast<const INT32*>(v), kInt); },
         [](CInstSdk* p, int n) { EXPECT_EQ(p->R2L_GetInt(0, n), kInt); }},
        {[](const void* v) { EXPECT_EQ(*static_cast<const BYTE*>(v), 1); },
         [](CInstSdk* p, int n) { EXPECT_TRUE(p->R2L_GetBoolean(0, n)); }},
        {[](const void* v) {
             const auto* pt = static_cast<const QnSdkPoint*>(v);
             EXPECT_EQ(pt->x, kPoint.X);
             EXPECT_EQ(pt->y, kPoint.Y);
         },
         [](CInstSdk* p, int n) { EXPECT_TRUE(p->R2L_GetPoint(0, n).Equals(kPoint)); }},
        {[](const void* v) {
             const auto* a = static_cast<const QnSdkArea*>(v);
             EXPECT_TRUE(RectF(a->x, a->y, a->width, a->height).Equals(kArea));
         },
         [](CInstSdk* p, int n) {
             ASSERT_NE(p->R2L_GetArea(0, n), nullptr);
             EXPECT_TRUE(p->R2L_GetArea(0, n)->Equals(kArea));
         }},
        {[](const void* v) { EXPECT_EQ(*static_cast<const UINT32*>(v), kColour); },
         [](CInstSdk* p, int n) {
             ASSERT_NE(p->R2L_GetColor(0, n), nullptr);
             EXPECT_EQ(*p->R2L_GetColor(0, n), kColour);
         }},
        {[](const void* v) {
             const auto* b = static_cast<const QnSdkBitmap*>(v);
             EXPECT_EQ(b->width, 3u);
             EXPECT_EQ(b->height, 1u);
             ASSERT_NE(b->pPixels, nullptr);
             UINT32 px = 0;
             std::memcpy(&px, PixelAddress(b->pPixels, b->stride, 2, 0), 4);
             EXPECT_EQ(px, kSourcePixel);
         },
         [](CInstSdk* p, int n) {   // the module's own 4 x 2 bitmap
             ASSERT_NE(p->R2L_GetBitmap(0, n), nullptr);
             EXPECT_EQ(p->R2L_GetBitmap(0, n)->GetWidth(), 4u);
         }},
        {[&](const void* v) {
             const auto* a = static_cast<const QnSdkFloatArray*>(v);
             EXPECT_EQ(floats(a->pItems, a->count), kFloats);
         },
         [](CInstSdk* p, int n) {
             ASSERT_NE(p->R2L_GetFloatArray(0, n), nullptr);
             EXPECT_EQ(*p->R2L_GetFloatArray(0, n), kFloats);
         }},
        {[](const void* v) {
             const auto* a = static_cast<const QnSdkIntArray*>(v);
             EXPECT_EQ(std::vector<int>(a->pItems, a->pItems + a->count), kInts);
         },
         [](CInstSdk* p, int n) {
             ASSERT_NE(p->R2L_GetIntArray(0, n), nullptr);
             EXPECT_EQ(*p->R2L_GetIntArray(0, n), kInts);
         }},
        {[](const void* v) {
             const auto* a = static_cast<const QnSdkPointArray*>(v);
             ASSERT_EQ(a->count, kPoints.size());
             for (UINT32 i = 0; i < a->count; ++i)
                 EXPECT_TRUE(PointF(a->pItems[i].x, a->pItems[i].y).Equals(kPoints[i])) << i;
         },
         [](CInstSdk* p, int n) {
             ASSERT_NE(p->R2L_GetPointArray(0, n), nullptr);
             ASSERT_EQ(p->R2L_GetPointArray(0, n)->size(), kPoints.size());
             EXPECT_TRUE((*p->R2L_GetPointArray(0, n))[1].Equals(kPoints[1]));
         }},
        {[](const void* v) {
             const auto* a = static_cast<const QnSdkStringArray*>(v);
             ASSERT_EQ(a->count, kStrings.size());
             for (UINT32 i = 0; i < a->count; ++i)
                 EXPECT_STREQ(a->pItems[i], kStrings[i].GetString()) << i;
         },
         [](CInstSdk* p, int n) {
             ASSERT_NE(p->R2L_GetStringArray(0, n), nullptr);
             EXPECT_EQ(*p->R2L_GetStringArray(0, n), kStrings);
         }},
        {none, nothing},
        {none, nothing},
        {none, nothing},
        {none, nothing},
    };
    static_assert(std::size(rows) == std::size(kModuleTypes));

    // What every getter answers for an output of another type.
    const std::pair<int, std::function<bool(CInstSdk*, int)>> neutral[] = {
        {kConnectorString, [](CInstSdk* p, int n) { return p->R2L_GetString(0, n).IsEmpty(); }},
        {kConnectorFloat, [](CInstSdk* p, int n) { return p->R2L_GetFloat(0, n) == 0.0f; }},
        {kConnectorInt, [](CInstSdk* p, int n) { return p->R2L_GetInt(0, n) == 0; }},
        {kConnectorBoolean, [](CInstSdk* p, int n) { return !p->R2L_GetBoolean(0, n); }},
        {kConnectorPoint, [](CInstSdk* p, int n) { return p->R2L_GetPoint(0, n).Equals(PointF()); }},
        {kConnectorArea, [](CInstSdk* p, int n) { return !p->R2L_GetArea(0, n); }},
        {kConnectorColour, [](CInstSdk* p, int n) { return !p->R2L_GetColor(0, n); }},
        {kConnectorBitmap, [](CInstSdk* p, int n) { return !p->R2L_GetBitmap(0, n); }},
        {kConnectorFloatArray, [](CInstSdk* p, int n) { return !p->R2L_GetFloatArray(0, n); }},
        {kConnectorIntArray, [](CInstSdk* p, int n) { return !p->R2L_GetIntArray(0, n); }},
        {kConnectorPointArray, [](CInstSdk* p, int n) { return !p->R2L_GetPointArray(0, n); }},
        {kConnectorStringArray, [](CInstSdk* p, int n) { return !p->R2L_GetStringArray(0, n); }},
    };

    auto lastInput = Proc<void* (*)(int)>("FixtureSdkTypesLastInput");
    CInstSdk* p = Bound();
    for (int n = 0; n < static_cast<int>(std::size(rows)); ++n) {
        const int type = kModuleTypes[n];
        SCOPED_TRACE(GetConnectorTypeName(type).GetString());
        ASSERT_EQ(p->GetInput(n)->GetType(), type);
        ASSERT_EQ(p->GetOutput(n)->GetType(), type);
        if (!IsConnectorTypeInGroup(type, kGroupStream) && type != kConnectorTrigger)
            Source<CValueSource>(p, n, type);
        const ULONGLONG before = Fired(p, n);
        p->L2R_TriggerId(NextId(), n);
        rows[n].in(lastInput(n));
        EXPECT_EQ(Fired(p, n), before + 1);
        rows[n].out(p, n);
        for (const auto& [other, isNeutral] : neutral) {
            if (other != type) {
                EXPECT_TRUE(isNeutral(p, n)) << "getter of " << GetConnectorTypeName(other).GetString();
            }
        }
    }
}

TEST_F(SdkCallbackTest, ModuleTimerTicksOnThePumpingThreadUntilTheInstanceGoes)
{
    auto timerEvents = Proc<int (*)()>("FixtureSdkTypesTimerEvents");
    CThreadTimerTable& timers = CThreadTimerTable::Get();
    const ULONGLONG start = timers.GetNow();
    CInstSdk* p = Bound();
    auto* pSource = Source<CValueSource>(p, 0, kConnectorString);
    for (int k = 1; k <= 5; ++k) {
        timers.Pump(start + 20 * static_cast<ULONGLONG>(k));
        EXPECT_EQ(timerEvents(), k);
    }
    ASSERT_EQ(pSource->m_ids.size(), 5u);
    EXPECT_EQ(std::set<DWORD>(pSource->m_ids.begin(), pSource->m_ids.end()).size(), 5u);
    for (std::thread::id t : pSource->m_threads)
        EXPECT_EQ(t, std::this_thread::get_id());

    p->DeleteInstance();
    for (int k = 6; k <= 10; ++k)
        timers.Pump(start + 20 * static_cast<ULONGLONG>(k));
    EXPECT_EQ(timerEvents(), 5);
}

TEST_F(SdkCallbackTest, BlockCallAllocatesNothing)
{
    CInstSdk* p = Bound();
    p->Start();
    p->BlockDone(64);
    CAllocationProbe probe;
    for (int i = 0; i < 4; ++i)
        p->BlockDone(64);
    EXPECT_EQ(probe.Count(), 0);
}

namespace {

// Two grid units per character, the font size high.
class CWideMeasurer : public ITextMeasurer {
public:
    Gdiplus::SizeF MeasureString(const CString& text, const CFaceFont& font) override
    {
        return {2.0f * static_cast<float>(text.GetLength()), font.m_size};
    }
};

struct SFace {
    RectF rect;
    std::vector<std::pair<float, float>> pins;

    explicit SFace(const CInstSymbol& s) : rect(s.GetFaceRect())
    {
        for (int i = 0; i < s.GetInputCount(); ++i)
            pins.emplace_back(s.GetInput(i)->GetPinX(), s.GetInput(i)->GetPinY());
        for (int i = 0; i < s.GetOutputCount(); ++i)
            pins.emplace_back(s.GetOutput(i)->GetPinX(), s.GetOutput(i)->GetPinY());
    }
    bool operator==(const SFace& o) const { return rect.Equals(o.rect) && pins == o.pins; }
};

}  // namespace

TEST_F(SdkCallbackTest, SdkFacesAreMeasuredInTheEditorOnly)
{
    struct SRestore {
        int mode = GetRunMode();
        ~SRestore()
        {
            SetRunMode(mode);
            SetSymbolMeasurerFactory(nullptr);
        }
    } restore;
    SetSymbolMeasurerFactory([] { return std::make_unique<CWideMeasurer>(); });
    SSdkRecord rec;
    rec.module = "NoSuchModule";
    rec.title = "A long saved title";
    rec.inputs = {kConnectorFloat, kConnectorString};
    rec.outputs = {kConnectorFloat, kConnectorInt, kConnectorString};
    auto module = [] { return GetSdkModuleRegistry().GetModule("FixtureSdkTypes"); };
    struct SRow {
        const char* what;
        std::function<const CInstSymbol*()> build;   // in the run mode of the moment
        std::function<void(CInstSymbol&)> fill;       // the same descriptor, by hand
    };
    const SRow rows[] = {
        {"placeholder for two inputs and three outputs", [&] { return Loaded(rec.Make())->GetSymbol(); },
         [&](CInstSymbol& s) {
             s.SetTitle(rec.title, true);
             s.AddFlags(kSymbolFlagSdkModule);
             for (size_t i = 0; i < rec.inputs.size(); ++i)
                 s.AddLabelledInput(static_cast<int>(i) + 1, rec.inputs[i], CString(), CString(), 0.0f);
             for (size_t i = 0; i < rec.outputs.size(); ++i)
                 s.AddLabelledOutput(static_cast<int>(i) + 1, rec.outputs[i], CString(), CString(), 0.0f);
         }},
        {"module descriptor",
         [&]() -> const CInstSymbol* {
             GetSdkModuleRegistry().Clear();   // loaded again in this run mode
             return module() ? module()->GetSymbol() : nullptr;
         },
         [&](CInstSymbol& s) {
             s.SetTitle(module()->GetInfo().m_title, true);
             s.AddFlags(kSymbolFlagSdkModule);
             int row = 1;
             for (const QnSdkConnector& c : module()->GetInputs())
                 s.AddLabelledInput(row++, c.m_type, c.m_label, c.m_name, 0.0f);
             row = 1;
             for (const QnSdkConnector& c : module()->GetOutputs())
                 s.AddLabelledOutput(row++, c.m_type, c.m_label, c.m_name, 0.0f);
         }},
    };
    CWideMeasurer measurer;
    for (const SRow& row : rows) {
        SCOPED_TRACE(row.what);
        auto byHand = [&](ITextMeasurer* pMeasure) {
            CInstSymbol s(kSdkModuleTypeId);
            row.fill(s);
            LayoutInstSymbol(pMeasure, &s);
            return SFace(s);
        };
        SetRunMode(kRunModeEditor);
        const CInstSymbol* pEditor = row.build();
        ASSERT_NE(pEditor, nullptr);
        const SFace measured = byHand(&measurer);
        EXPECT_TRUE(SFace(*pEditor) == measured);

        SetRunMode(kRunModeVst3);
        const CInstSymbol* pPlugin = row.build();
        ASSERT_NE(pPlugin, nullptr);
        const SFace unmeasured = byHand(nullptr);
        EXPECT_FALSE(unmeasured == measured);
        EXPECT_TRUE(SFace(*pPlugin) == unmeasured);
    }
}
