#include "adtools/admanager.h"

#include "platform/sysutils.h"
#include "platform/textfile.h"

#include <QDir>
#include <QFileInfo>

TForm12* Form12 = nullptr;

TForm12::TForm12() : TForm(QStringLiteral("Form12"))
{
    SetCaption(QStringLiteral("Ad-Manager"));
    SetBorder(Border::Tool);
    SetClientSize(400, 300);
}

bool IsPlainFileName(const QString& name)
{
    return !name.isEmpty() && name != QLatin1String(".") && name != QLatin1String("..")
        && !name.contains(QLatin1Char('/')) && !name.contains(QLatin1Char('\\'))
        && !name.contains(QChar(0));
}

namespace {
// Every entry of the ad folder that is not a folder, sorted by name without
// regard to case, so the lists are stable.
QStringList AdFolderEntries()
{
    const QDir dir(ExpandFileName(QStringLiteral("ads")));
    QStringList names;
    const QFileInfoList entries =
        dir.entryInfoList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name | QDir::IgnoreCase);
    for (const QFileInfo& e : entries) {
        if (!IsAtomicWriteTemp(e.fileName()))
            names << e.fileName();
    }
    return names;
}

void Fill(TListBox* list, const QStringList& names)
{
    if (!list)
        return;
    list->Items().Assign(names);
    if (!names.isEmpty())
        list->SetItemIndex(0);
}
}  // namespace

void ListAdFolder(TListBox* adManagerList, TListBox* autopostList)
{
    const QStringList names = AdFolderEntries();
    Fill(adManagerList, names);
    Fill(autopostList, names);
}
