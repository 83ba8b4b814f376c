#include "core/StreamTyping.h"

#include "core/ConnectorTypes.h"

bool IsFixedStreamType(int type) { return IsConnectorTypeInGroup(type, kGroupMonoOrPolyStream); }

bool IsGenericStreamType(int type) { return IsConnectorTypeInGroup(type, kGroupGenericStream); }

int StreamTypeClass(int type)
{
    if (IsConnectorTypeInGroup(type, kGroupPolyStream))
        return kConnectorPoly;
    if (IsConnectorTypeInGroup(type, kGroupMonoStream))
        return kConnectorMono;
    return kConnectorStream;
}

int AdaptedStreamType(int declared, int t)
{
    const bool mono4 = t == kConnectorMono4 || t == kConnectorMono4Double;
    const int form = StreamTypeClass(t);
    switch (declared) {
    case kConnectorStream:
        return mono4 ? kConnectorMono4 : form;
    case kConnectorStreamBoolean:
        if (mono4)
            return kConnectorMonoBoolean;
        return form == kConnectorPoly   ? kConnectorPolyBoolean
               : form == kConnectorMono ? kConnectorMonoBoolean
                                        : kConnectorStreamBoolean;
    case kConnectorStreamDouble:
        if (mono4)
            return kConnectorMono4Double;
        return form == kConnectorPoly   ? kConnectorPolyDouble
               : form == kConnectorMono ? kConnectorMonoDouble
                                        : kConnectorStreamDouble;
    default:
        return declared;
    }
}

EStreamValueKind GetStreamValueKind(int type)
{
    if (IsConnectorTypeInGroup(type, kGroupDoubleStream))
        return EStreamValueKind::Double;
    if (IsConnectorTypeInGroup(type, kGroupBooleanStream))
        return EStreamValueKind::Boolean;
    if (IsConnectorTypeInGroup(type, kGroupStream))
        return EStreamValueKind::Float;
    return EStreamValueKind::None;
}

bool IsStreamForwardingType(int type)
{
    return type == kConnectorNone || type == kConnectorTemplate || IsConnectorTypeInGroup(type, kGroupStream);
}

bool IsValueOutputType(int type)
{
    return type == kConnectorString || type == kConnectorFloat || type == kConnectorInt ||
           type == kConnectorBoolean || type == kConnectorValue;
}
