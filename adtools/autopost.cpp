#include "adtools/autopost.h"

TForm4* Form4 = nullptr;

TForm4::TForm4() : TForm(QStringLiteral("Form4"))
{
    SetCaption(QStringLiteral("Autopost Setup"));
    SetBorder(Border::Tool);
    SetClientSize(305, 371);
    ListView1 = Make<TListView>(Client(), QStringLiteral("ListView1"));
    ListView1->SetBounds(8, 16, 289, 185);
    ListView1->AddColumn(QStringLiteral("Advert"), 100);
    ListView1->AddColumn(QStringLiteral("Time"), 90);
    ListView1->AddColumn(QStringLiteral("Status"), 80);
    ListBox1 = Make<TListBox>(Client(), QStringLiteral("ListBox1"));
    ListBox1->SetBounds(136, 272, 153, 73);
    Timer1 = new TTimer(5000, true, QStringLiteral("Form4.Timer1"));
}

TForm4::~TForm4()
{
    delete Timer1;
}
