package com.cashvigil.sample;

/**
 * The sample application: prints what the launcher handed over (arguments,
 * class path, a system property, the heap limit) and returns, which ends the
 * launcher with exit code 0.
 */
public final class Main {
    private Main() {
    }

    public static void main(String[] args) {
        String user = System.getProperty("user.name");
        System.out.println(Greeting.line(user));
        System.out.println("Arguments (" + args.length + "):");
        for (int i = 0; i < args.length; i++) {
            System.out.println("  [" + i + "] " + args[i]);
        }
        System.out.println("java.class.path = " + System.getProperty("java.class.path"));
        System.out.println("sample.greeting = " + System.getProperty("sample.greeting"));
        System.out.println("sample.caller.dir = " + System.getProperty("sample.caller.dir"));
        System.out.println("Max heap = " + Runtime.getRuntime().maxMemory() / (1024 * 1024) + " MiB");
        System.out.println("Java " + System.getProperty("java.version") + " from " + System.getProperty("java.home"));
    }

    /**
     * Called by the launcher on its own thread when the user presses Ctrl+C
     * (or the process gets SIGTERM or SIGHUP) and runova.trap.console.ctrl is
     * on. The application decides how to wind down; here it simply exits.
     */
    public static void initiateExit(int code) {
        System.out.println("Asked to exit (" + code + "); goodbye.");
        System.exit(code);
    }
}
