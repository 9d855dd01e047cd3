// Forms: the application object and the form class that a window program is
// written against. A form is built from a definition (where it stands, its
// size, caption and colour, and which of its methods answer its create and
// paint events); the application creates the main form and runs the message
// loop until that form's window is closed.
#pragma once

#include <window_system.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

class TObject {
public:
    virtual ~TObject() = default;
};

// The colour a form's window shows before anything is drawn into it.
enum TColor { clBtnFace };

// An event handler: the object that raised the event is passed to it.
using TNotifyEvent = std::function<void(TObject* Sender)>;

// What a form of class Form is made from. Positions and sizes are in screen
// pixels; Width and Height are the outer size, frame and caption included.
template <class Form>
struct TFormDefinition {
    int Left, Top, Width, Height;
    const char* Caption;
    TColor Color;
    void (Form::*OnCreate)(TObject* Sender);
    void (Form::*OnPaint)(TObject* Sender);
};

class TForm : public TObject {
public:
    int Left, Top, Width, Height;
    std::string Caption;
    TColor Color;
    TNotifyEvent OnCreate;
    TNotifyEvent OnPaint;

    // The form's window; it is created, still hidden, on first use.
    HWND Handle();

    // Maps the window; from then on the window system sends it paint requests.
    void Show();

    // Destroys the window, if it was made.
    ~TForm() override;
    TForm(const TForm&) = delete;
    TForm& operator=(const TForm&) = delete;

protected:
    // Takes the properties from the definition and binds its event handlers
    // to this form.
    template <class Form>
    explicit TForm(const TFormDefinition<Form>& definition)
        : Left(definition.Left), Top(definition.Top), Width(definition.Width), Height(definition.Height),
          Caption(definition.Caption), Color(definition.Color), OnCreate(Bind(definition.OnCreate)),
          OnPaint(Bind(definition.OnPaint))
    {
    }

private:
    template <class Form>
    TNotifyEvent Bind(void (Form::*handler)(TObject*))
    {
        if (!handler)
            return {};
        return [this, handler](TObject* Sender) { (static_cast<Form*>(this)->*handler)(Sender); };
    }

    HWND handle_ = nullptr;
};

class TApplication : public TObject {
public:
    // Starts the window system. Without one the program cannot run: it says so
    // on stderr and exits with status 1.
    void Initialize();

    // Constructs a form of class Form into form and fires its create event;
    // the first form created is the main form. The application owns its forms.
    template <class Form>
    void CreateForm(Form*& form)
    {
        form = new Form();
        forms_.emplace_back(form);
        if (!MainForm)
            MainForm = form;
        if (form->OnCreate)
            form->OnCreate(form);
    }

    // Shows the main form and answers its window's events until it is closed.
    void Run();

    TForm* MainForm = nullptr;

private:
    std::vector<std::unique_ptr<TForm>> forms_;
};

extern TApplication* Application;
