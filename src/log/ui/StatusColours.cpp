#include "log/ui/StatusColours.h"

#include <QPalette>
#include <QString>

namespace wf {

namespace {

// How each kind of line begins, and the colour it is shown in. The first
// prefix that the line starts with decides; letter case counts.
struct LineKindRule
{
    QLatin1String prefix;
    LineKind kind;
    ColourRole role;
};
constexpr LineKindRule kLineKinds[] = {
    {QLatin1String("CLIENT: "), LineKind::Client, ColourRole::Client},
    {QLatin1String("SERVER: "), LineKind::Server, ColourRole::Server},
    {QLatin1String("INFO: "), LineKind::Info, ColourRole::Info},
    {QLatin1String("Start Line found at : "), LineKind::Merge, ColourRole::Merge},
    {QLatin1String("End Line found at : "), LineKind::Merge, ColourRole::Merge},
    {QLatin1String("Line : "), LineKind::Merge, ColourRole::Merge},
    {QLatin1String("File change completed.: "), LineKind::Merge, ColourRole::Merge},
    {QLatin1String("TRANSFER BEGIN."), LineKind::Transfer, ColourRole::Transfer},
    {QLatin1String("TRANSFER: "), LineKind::Transfer, ColourRole::Transfer},
    {QLatin1String("TRANSFER END."), LineKind::Transfer, ColourRole::Transfer},
    {QLatin1String("ERR Event: "), LineKind::ErrEvent, ColourRole::Error},
    {QLatin1String("EXCEPTION: "), LineKind::Exception, ColourRole::Error},
};

// Each role's colour on the silver ground and on the dark one: dark,
// saturated colours on silver, light ones on dark grey, each well apart
// from its ground.
struct RoleColours
{
    ColourRole role;
    QRgb onLight;
    QRgb onDark;
};
constexpr RoleColours kRoleColours[] = {
    {ColourRole::Text, 0x000000, 0xe8e8e8},   {ColourRole::Client, 0x00308f, 0x8ab4f8},
    {ColourRole::Server, 0x005c00, 0x81c995}, {ColourRole::Info, 0x474747, 0xb4b4b4},
    {ColourRole::Merge, 0x640078, 0xd7a6ff},  {ColourRole::Transfer, 0x7a3300, 0xffb86b},
    {ColourRole::Error, 0xa00000, 0xff8a80},
};

constexpr QRgb kSilver = 0xc0c0c0;
constexpr QRgb kDarkGround = 0x303030;

} // namespace

LineKind lineKindOf(QStringView line)
{
    for (const LineKindRule &rule : kLineKinds) {
        if (line.startsWith(rule.prefix))
            return rule.kind;
    }
    return LineKind::Plain;
}

ColourRole colourRoleOf(LineKind kind)
{
    for (const LineKindRule &rule : kLineKinds) {
        if (rule.kind == kind)
            return rule.role;
    }
    return ColourRole::Text;
}

StatusColours::StatusColours(const QPalette &palette)
    : dark(palette.color(QPalette::Window).lightness() < 128), background(dark ? kDarkGround : kSilver),
      found(dark ? QColor(0x5c, 0x4a, 0x00) : QColor(0xff, 0xe0, 0x66))
{}

QColor StatusColours::text(ColourRole role) const
{
    for (const RoleColours &colours : kRoleColours) {
        if (colours.role == role)
            return QColor::fromRgb(dark ? colours.onDark : colours.onLight);
    }
    return QColor::fromRgb(dark ? 0xe8e8e8 : 0x000000);
}

} // namespace wf
