package com.cashvigil.e2e;

/** Packed into a jar of its own, so a run shows that every jar of the folder is on the class path. */
public final class Helper {
    private Helper() {
    }

    public static String name() {
        return "helper";
    }
}
