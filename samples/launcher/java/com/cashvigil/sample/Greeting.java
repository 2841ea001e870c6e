package com.cashvigil.sample;

/** Lives in its own jar (greeting.jar), to show that the launcher puts every jar of lib/ on the class path. */
public final class Greeting {
    private Greeting() {
    }

    public static String line(String who) {
        return "Hello, " + who + ", from a Java program started by the launcher.";
    }
}
