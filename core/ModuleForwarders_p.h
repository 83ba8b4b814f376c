#pragma once
// The forwarders a module and its inner CInstAllIn / CInstAllOut components share, one row each, so
// both sides stay in step. A file applies a list with its own row macros:
//   PASS(name, params, call)                 for a forwarder that returns nothing
//   ANSWER(type, name, params, empty, call)  for one that answers empty without a partner
// PARTNER is the name the file's row macros give the connector the call goes to. Forwarders one
// side handles differently stay out of the lists and are written by hand there.

// R2L_ requests: at a module output they go inwards, at a CInstAllIn outwards to the module input.
#define QN_R2L_FORWARDERS(PASS, ANSWER, PARTNER)                                                                   \
    PASS(R2L_AllocateOffsets, (DWORD id, int& offset, int index), PassAllocateOffsets(PARTNER, id, offset))        \
    PASS(R2L_BusAllocateOffsets, (const CString& channel, DWORD id, int& offset, int index),                       \
         PassBusAllocateOffsets(PARTNER, channel, id, offset))                                                     \
    PASS(R2L_Compile, (DWORD id, int section, CCodeSink& sink, int index), PassCompile(PARTNER, id, section, sink))\
    PASS(R2L_BusCompile, (const CString& channel, DWORD id, int section, CCodeSink& sink, int index),              \
         PassBusCompile(PARTNER, channel, id, section, sink))                                                      \
    PASS(R2L_InitSound, (DWORD id, CPolyCodeSet* pCodeSet, int index), PassInitSound(PARTNER, id, pCodeSet))       \
    PASS(R2L_BusInitData, (const CString& channel, DWORD id, CMonoSoundProcess* pProcess, int index),              \
         PassBusInitData(PARTNER, channel, id, pProcess))                                                          \
    PASS(R2L_BusInitSound, (const CString& channel, DWORD id, CPolyCodeSet* pCodeSet, int index),                  \
         PassBusInitSound(PARTNER, channel, id, pCodeSet))                                                         \
    ANSWER(int, R2L_GetOffset, (DWORD id, int index), 0, PARTNER->GetOffset(id))                                   \
    ANSWER(int, R2L_BusGetOffset, (const CString& channel, DWORD id, int index), 0,                                \
           PassBusGetOffset(PARTNER, channel, id))                                                                 \
    PASS(R2L_CaptureMouse, (DWORD id, CLink* pLink, int index), ((void)pLink, PARTNER->R2L_CaptureMouse(id)))      \
    PASS(R2L_ReleaseMouse, (DWORD id, CLink* pLink, int index), ((void)pLink, PARTNER->R2L_ReleaseMouse(id)))      \
    ANSWER(bool, R2L_GetBoolean, (DWORD id, int index), false, PARTNER->GetBoolean(id))                            \
    ANSWER(int, R2L_GetInt, (DWORD id, int index), 0, PARTNER->GetInt(id))                                         \
    ANSWER(float, R2L_GetFloat, (DWORD id, int index), 0.0f, PARTNER->GetFloat(id))                                \
    ANSWER(CString, R2L_GetString, (DWORD id, int index), CString(), PARTNER->GetString(id))                       \
    ANSWER(Gdiplus::RectF*, R2L_GetArea, (DWORD id, int index), nullptr, PARTNER->GetArea(id))                     \
    ANSWER(Gdiplus::StringFormat*, R2L_GetStringFormat, (DWORD id, int index), nullptr,                            \
           PARTNER->GetStringFormat(id))                                                                           \
    ANSWER(Gdiplus::PointF, R2L_GetPoint, (DWORD id, int index), Gdiplus::PointF(0.0f, 0.0f),                      \
           PARTNER->GetPoint(id))                                                                                  \
    ANSWER(std::vector<Gdiplus::PointF>*, R2L_GetPointArray, (DWORD id, int index), nullptr,                       \
           PARTNER->GetPointArray(id))                                                                             \
    ANSWER(Gdiplus::ARGB*, R2L_GetColor, (DWORD id, int index), nullptr, PARTNER->GetColor(id))                    \
    ANSWER(CPaintTool*, R2L_GetPaintTool, (DWORD id, int index), nullptr, PARTNER->GetPaintTool(id))               \
    ANSWER(CFontSpec*, R2L_GetFont, (DWORD id, CConnectorOut* pAsking, int index), nullptr,                        \
           ((void)pAsking, PARTNER->GetFont(id)))                                                                  \
    ANSWER(Gdiplus::Bitmap*, R2L_GetBitmap, (DWORD id, int index), nullptr, PARTNER->GetBitmap(id))                \
    ANSWER(CMemBlock*, R2L_GetMem, (DWORD id, int index), nullptr, PARTNER->GetMem(id))                            \
    ANSWER(std::vector<int>*, R2L_GetIntArray, (DWORD id, int index), nullptr, PARTNER->GetIntArray(id))           \
    ANSWER(std::vector<float>*, R2L_GetFloatArray, (DWORD id, int index), nullptr, PARTNER->GetFloatArray(id))     \
    ANSWER(std::vector<CString>*, R2L_GetStringArray, (DWORD id, int index), nullptr, PARTNER->GetStringArray(id)) \
    ANSWER(std::vector<Gdiplus::Bitmap*>*, R2L_GetBitmapArray, (DWORD id, int index), nullptr,                     \
           PARTNER->GetBitmapArray(id))                                                                            \
    ANSWER(std::vector<CMemBlock*>*, R2L_GetMemArray, (DWORD id, int index), nullptr, PARTNER->GetMemArray(id))    \
    ANSWER(float, R2L_BusGetFloat, (const CString& channel, DWORD id, int index), 0.0f,                            \
           PassBusGetFloat(PARTNER, channel, id))                                                                  \
    ANSWER(int, R2L_BusGetInt, (const CString& channel, DWORD id, int index), 0,                                   \
           PassBusGetInt(PARTNER, channel, id))                                                                    \
    ANSWER(CString, R2L_BusGetString, (const CString& channel, DWORD id, int index), CString(),                    \
           PassBusGetString(PARTNER, channel, id))                                                                 \
    ANSWER(Gdiplus::PointF, R2L_BusGetPoint, (const CString& channel, DWORD id, int index),                        \
           Gdiplus::PointF(0.0f, 0.0f), PassBusGetPoint(PARTNER, channel, id))                                     \
    ANSWER(Gdiplus::RectF*, R2L_BusGetArea, (const CString& channel, DWORD id, int index), nullptr,                \
           PassBusGetArea(PARTNER, channel, id))                                                                   \
    ANSWER(Gdiplus::ARGB*, R2L_BusGetColor, (const CString& channel, DWORD id, int index), nullptr,                \
           PassBusGetColor(PARTNER, channel, id))                                                                  \
    ANSWER(CPaintTool*, R2L_BusGetPaintTool, (const CString& channel, DWORD id, int index), nullptr,               \
           PassBusGetPaintTool(PARTNER, channel, id))                                                              \
    ANSWER(std::vector<int>*, R2L_BusGetIntArray, (const CString& channel, DWORD id, int index), nullptr,          \
           PassBusGetIntArray(PARTNER, channel, id))                                                               \
    ANSWER(std::vector<float>*, R2L_BusGetFloatArray, (const CString& channel, DWORD id, int index), nullptr,      \
           PassBusGetFloatArray(PARTNER, channel, id))                                                             \
    ANSWER(std::vector<CString>*, R2L_BusGetStringArray, (const CString& channel, DWORD id, int index), nullptr,   \
           PassBusGetStringArray(PARTNER, channel, id))                                                            \
    ANSWER(std::vector<Gdiplus::PointF>*, R2L_BusGetPointArray, (const CString& channel, DWORD id, int index),     \
           nullptr, PassBusGetPointArray(PARTNER, channel, id))                                                    \
    ANSWER(CInstCustom*, R2L_GetInstCustom, (DWORD id, int index), nullptr, PARTNER->R2L_GetInstCustom(id))        \
    PASS(R2L_Redraw, (DWORD id, int index), PARTNER->R2L_Redraw(id))                                               \
    PASS(R2L_RedrawArea, (DWORD id, const Gdiplus::RectF& area, int index), PARTNER->R2L_RedrawArea(id, area))     \
    PASS(R2L_PresetFloatAutomation, (int flatIndex, float value, int index),                                            \
         PARTNER->R2L_PresetFloatAutomation(flatIndex, value))                                                            \
    PASS(R2L_PresetFloatAutomationRecording, (int flatIndex, bool recording, int index),                                \
         PARTNER->R2L_PresetFloatAutomationRecording(flatIndex, recording))                                               \
    ANSWER(CSchematicControlArea*, R2L_GetWndArea, (DWORD id, const Gdiplus::RectF& area, float scale, int index), \
           nullptr, PARTNER->R2L_GetWndArea(id, area, scale))                                                      \
    ANSWER(Gdiplus::RectF*, R2L_GetViewArea, (DWORD id, int index), nullptr, PARTNER->R2L_GetViewArea(id))         \
    PASS(R2L_BusSetInOutType, (const CString& channel, DWORD id, int connectorType, int index),                    \
         PARTNER->R2L_BusSetInOutType(channel, id, connectorType))                                                 \
    ANSWER(Gdiplus::ColorMatrix*, R2L_GetColorMatrix, (DWORD id, int index), nullptr, PARTNER->GetColorMatrix(id)) \
    ANSWER(Gdiplus::ColorMatrix*, R2L_BusGetColorMatrix, (const CString& channel, DWORD id, int index), nullptr,   \
           PassBusGetColorMatrix(PARTNER, channel, id))                                                            \
    PASS(R2L_BusGetNames, (DWORD id, std::vector<CString>& names, int index), PARTNER->R2L_BusGetNames(id, names)) \
    PASS(R2L_GetPolyStreamEndPoints, (DWORD id, CPolyEndPointSet& endPoints, int index),                           \
         PARTNER->R2L_GetPolyStreamEndPoints(id, endPoints))                                                       \
    PASS(R2L_BusGetPolyStreamEndPoints, (const CString& channel, DWORD id, CPolyEndPointSet& endPoints, int index), \
         PARTNER->R2L_BusGetPolyStreamEndPoints(channel, id, endPoints))

// L2R_ notices: at a module input they go inwards, at a CInstAllOut outwards to the module output.
#define QN_L2R_FORWARDERS(PASS, ANSWER, PARTNER)                                                                   \
    ANSWER(CMouseCursorInfo*, L2R_GetMousePositionInfo, (DWORD id, const Gdiplus::PointF& point, int index),     \
           nullptr, PARTNER->L2R_GetMousePositionInfo(id, point))                                                  \
    PASS(L2R_TriggerId, (DWORD id, int index), PARTNER->Trigger(id))                                               \
    PASS(L2R_BusTriggerId, (DWORD id, const CString& channel, int index), PARTNER->L2R_BusTriggerId(id, channel))  \
    PASS(L2R_MidiEvent, (DWORD id, const CMidiMessage& message, int index), PARTNER->L2R_MidiEvent(id, message))   \
    PASS(L2R_MidiAllNotesOff, (DWORD id, int index), PARTNER->L2R_MidiAllNotesOff(id))                             \
    PASS(L2R_GetGuiItems, (DWORD id, std::vector<CGuiItemRef>& items, int index),                                  \
         PARTNER->L2R_GetGuiItems(id, items))                                                                      \
    PASS(L2R_GetPresetInsts, (std::vector<CInst*>& insts, int index), PARTNER->L2R_GetPresetInsts(insts))          \
    PASS(L2R_MouseEvent, (DWORD id, CGuiMouseEvent* pEvent, int index), PARTNER->L2R_MouseEvent(id, pEvent))       \
    PASS(L2R_Draw,                                                                                                 \
         (DWORD id, Gdiplus::Graphics* pGraphics, const Gdiplus::PointF& origin, float scale,                      \
          const Gdiplus::RectF* pClip, int flags, int index),                                                      \
         PARTNER->L2R_Draw(id, pGraphics, origin, scale, pClip, flags))                                            \
    PASS(L2R_SetVstParameter, (int parameter, float value, int index),                                             \
         PARTNER->L2R_SetVstParameter(parameter, value))                                                           \
    PASS(L2R_SetNProgs, (int count, bool clear, int index), PARTNER->L2R_SetNProgs(count, clear))                                     \
    PASS(L2R_SetCurrentProg, (int program, bool fire, int index), PARTNER->L2R_SetCurrentProg(program, fire))      \
    PASS(L2R_ClearCurrentProg, (bool notify, int index), PARTNER->L2R_ClearCurrentProg(notify))                   \
    PASS(L2R_SaveCurrentProg, (int index), PARTNER->L2R_SaveCurrentProg())                     \
    PASS(L2R_SetLock, (bool locked, int index), PARTNER->L2R_SetLock(locked))                                      \
    ANSWER(CRule*, L2R_GetRule, (DWORD id, int index), nullptr, PARTNER->L2R_GetRule(id))                          \
    PASS(L2R_ReLink, (DWORD id, int index), PARTNER->L2R_ReLink(id))                                               \
    PASS(L2R_OffsetChange, (DWORD id, CInst* pOrigin, int index), PARTNER->L2R_OffsetChange(id, pOrigin))          \
    PASS(L2R_BusReLink, (const CString& channel, DWORD id, int index), PARTNER->L2R_BusReLink(channel, id))        \
    PASS(L2R_BusOffsetChange, (DWORD id, CInst* pOrigin, const CString& channel, int index),                       \
         PARTNER->L2R_BusOffsetChange(id, pOrigin, channel))                                                       \
    PASS(L2R_GetWirelessOuts, (DWORD id, std::vector<CInstWirelessOut*>& outs, int index),                         \
         PARTNER->L2R_GetWirelessOuts(id, outs))                                                                   \
    PASS(L2R_ViewAreaChanged, (DWORD id, int index), PARTNER->L2R_ViewAreaChanged(id))                             \
    PASS(L2R_VoiceNew,                                                                                             \
         (DWORD id, int voiceId, int note, int velocity, float layer, CVoiceContext* pContext, int index),         \
         PARTNER->L2R_VoiceNew(id, voiceId, note, velocity, layer, pContext))                                      \
    PASS(L2R_VoiceAttack, (DWORD id, int voiceId, int note, int velocity, float layer, int index),                 \
         PARTNER->L2R_VoiceAttack(id, voiceId, note, velocity, layer))                                             \
    PASS(L2R_VoiceUpdate, (DWORD id, int voiceId, int note, int velocity, float layer, int index),                 \
         PARTNER->L2R_VoiceUpdate(id, voiceId, note, velocity, layer))                                             \
    PASS(L2R_VoiceRelease, (DWORD id, int voiceId, int note, int velocity, float layer, int index),                \
         PARTNER->L2R_VoiceRelease(id, voiceId, note, velocity, layer))                                            \
    ANSWER(int, L2R_BusGetInputType, (const CString& channel, DWORD id, int index), 0,                             \
           PARTNER->L2R_BusGetInputType(channel, id))                                                              \
    PASS(T_Event, (CTimedEventBase* pEvent, int index), PARTNER->T_Event(pEvent))                                 \
    PASS(L2R_GetPolyStreamEndPoints, (DWORD id, CPolyEndPointSet& endPoints, int index),                           \
         PARTNER->L2R_GetPolyStreamEndPoints(id, endPoints))                                                       \
    PASS(L2R_BusGetPolyStreamEndPoints, (const CString& channel, DWORD id, CPolyEndPointSet& endPoints, int index), \
         PARTNER->L2R_BusGetPolyStreamEndPoints(channel, id, endPoints))

// Row macros that declare the forwarders as overrides inside a class.
#define QN_DECLARE_PASS(name, params, call) void name params override;
#define QN_DECLARE_ANSWER(type, name, params, empty, call) type name params override;
