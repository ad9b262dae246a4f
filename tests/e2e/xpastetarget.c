/* Another program's window for the paste tests: a plain X client that takes the keyboard focus, owns the
 * clipboard with a text of its own (as a program that copied something earlier does), and prints, one line each
 * and at once, what it receives:
 *   ready <window id>          mapped and focused
 *   key <modifiers+keysym>     each key press, e.g. "key ctrl+v", "key shift+Insert"
 *   pasted <text>              the text a paste key brought: Ctrl+V and Ctrl+Shift+V read the clipboard,
 *                              Shift+Insert the primary selection (as xterm does)
 * Usage: xpastetarget <instance name> <class name> <clipboard text> [--delay <ms>] [--secret]
 *   --delay   reads its paste that long after the keys, as a remote desktop or a busy program does
 *   --secret  marks its clipboard text as a password manager's (x-kde-passwordManagerHint: secret) */
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>

#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>

static Atom atom(Display *display, const char *name)
{
    return XInternAtom(display, name, False);
}

static void answerRequest(Display *display, const XSelectionRequestEvent *request, const char *text, int secret)
{
    XSelectionEvent reply;
    memset(&reply, 0, sizeof reply);
    reply.type = SelectionNotify;
    reply.requestor = request->requestor;
    reply.selection = request->selection;
    reply.target = request->target;
    reply.time = request->time;
    reply.property = request->property != None ? request->property : request->target;
    const Atom utf8 = atom(display, "UTF8_STRING");
    const Atom targets = atom(display, "TARGETS");
    const Atom hint = atom(display, "x-kde-passwordManagerHint");
    if (request->target == targets) {
        const Atom offered[] = {targets, utf8, XA_STRING, hint};
        XChangeProperty(display, request->requestor, reply.property, XA_ATOM, 32, PropModeReplace,
                        (const unsigned char *)offered, secret ? 4 : 3);
    } else if (secret && request->target == hint) {
        XChangeProperty(display, request->requestor, reply.property, hint, 8, PropModeReplace, (const unsigned char *)"secret", 6);
    } else if (request->target == utf8 || request->target == XA_STRING || request->target == atom(display, "TEXT")) {
        XChangeProperty(display, request->requestor, reply.property, request->target == XA_STRING ? XA_STRING : utf8, 8,
                        PropModeReplace, (const unsigned char *)text, (int)strlen(text));
    } else {
        reply.property = None;
    }
    XSendEvent(display, request->requestor, False, NoEventMask, (XEvent *)&reply);
    XFlush(display);
}

int main(int argc, char **argv)
{
    long delayMs = 0;
    int secret = 0;
    for (int i = 4; i < argc; ++i) {
        if (strcmp(argv[i], "--delay") == 0 && i + 1 < argc)
            delayMs = atol(argv[++i]);
        else if (strcmp(argv[i], "--secret") == 0)
            secret = 1;
        else
            argc = 0;
    }
    if (argc < 4) {
        fprintf(stderr, "usage: %s <instance name> <class name> <clipboard text> [--delay <ms>] [--secret]\n", argv[0]);
        return 2;
    }
    Display *display = XOpenDisplay(NULL);
    if (!display) {
        fprintf(stderr, "xpastetarget: cannot open the display\n");
        return 1;
    }
    setvbuf(stdout, NULL, _IOLBF, 0);
    const Window window = XCreateSimpleWindow(display, DefaultRootWindow(display), 40, 40, 400, 200, 1,
                                              BlackPixel(display, 0), WhitePixel(display, 0));
    XClassHint hint = {argv[1], argv[2]};
    XSetClassHint(display, window, &hint);
    XStoreName(display, window, "paste target");
    XSelectInput(display, window, KeyPressMask | StructureNotifyMask | PropertyChangeMask);
    XMapWindow(display, window);
    const Atom clipboard = atom(display, "CLIPBOARD");
    const Atom received = atom(display, "XPASTETARGET_RECEIVED");
    const char *earlier = argv[3];
    int owner = 1;

    for (;;) {
        XEvent event;
        XNextEvent(display, &event);
        switch (event.type) {
        case MapNotify:
            XSetInputFocus(display, window, RevertToParent, CurrentTime);
            XSetSelectionOwner(display, clipboard, window, CurrentTime);
            XSync(display, False);
            printf("ready 0x%lx\n", (unsigned long)window);
            break;
        case KeyPress: {
            const KeySym symbol = XLookupKeysym(&event.xkey, 0);
            const char *name = XKeysymToString(symbol);
            const unsigned state = event.xkey.state;
            if (!name || symbol == XK_Control_L || symbol == XK_Shift_L)
                break;
            printf("key %s%s%s\n", state & ControlMask ? "ctrl+" : "", state & ShiftMask ? "shift+" : "", name);
            const int ctrlV = (state & ControlMask) && symbol == XK_v;
            const int shiftInsert = (state & ShiftMask) && !(state & ControlMask) && symbol == XK_Insert;
            if ((ctrlV || shiftInsert) && delayMs > 0) {
                const struct timespec busy = {delayMs / 1000, (delayMs % 1000) * 1000000L};
                nanosleep(&busy, NULL);
            }
            if (ctrlV || shiftInsert)
                XConvertSelection(display, shiftInsert ? XA_PRIMARY : clipboard, atom(display, "UTF8_STRING"), received, window,
                                  event.xkey.time);
            break;
        }
        case SelectionNotify: {
            if (event.xselection.property == None) {
                printf("pasted nothing\n");
                break;
            }
            Atom type = None;
            int format = 0;
            unsigned long count = 0;
            unsigned long left = 0;
            unsigned char *data = NULL;
            XGetWindowProperty(display, window, received, 0, 1 << 20, True, AnyPropertyType, &type, &format, &count, &left, &data);
            printf("pasted %.*s\n", (int)count, data ? (const char *)data : "");
            if (data)
                XFree(data);
            break;
        }
        case SelectionRequest:
            if (owner)
                answerRequest(display, &event.xselectionrequest, earlier, secret);
            break;
        case SelectionClear:
            owner = 0;
            break;
        default:
            break;
        }
    }
}
