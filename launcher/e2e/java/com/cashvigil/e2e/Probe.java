package com.cashvigil.e2e;

import java.util.concurrent.CountDownLatch;
import java.util.concurrent.TimeUnit;

/**
 * Main class of the end-to-end tests: prints, one "key=value" line each, what
 * the launcher handed over, then behaves as the system property e2e.mode asks:
 * "return" (default) returns from main; "throw" throws out of main; "wait"
 * prints "ready" and waits until initiateExit is called (at most two minutes);
 * "exit" ends the program with System.exit(e2e.exitcode, default 0).
 * initiateExit ends the program with System.exit when e2e.onexit is "exit",
 * else it lets main return.
 */
public final class Probe {
    private static final CountDownLatch EXIT = new CountDownLatch(1);

    private Probe() {
    }

    public static void main(String[] args) throws Exception {
        System.out.println("main=begin");
        System.out.println("argc=" + args.length);
        for (int i = 0; i < args.length; i++) {
            System.out.println("arg" + i + "=" + args[i]);
        }
        System.out.println("helper=" + Helper.name());
        System.out.println("classpath=" + System.getProperty("java.class.path"));
        System.out.println("option=" + System.getProperty("e2e.option"));
        System.out.println("maxmemory=" + Runtime.getRuntime().maxMemory());
        System.out.println("javaversion=" + System.getProperty("java.version"));
        String mode = System.getProperty("e2e.mode", "return");
        if (mode.equals("throw")) {
            throw new IllegalStateException("boom from main");
        }
        if (mode.equals("wait")) {
            System.out.println("ready");
            System.out.flush();
            if (!EXIT.await(2, TimeUnit.MINUTES)) {
                System.out.println("main=timeout");
            }
        }
        System.out.println("main=end");
        System.out.flush();
        if (mode.equals("exit")) {
            System.exit(Integer.getInteger("e2e.exitcode", 0));
        }
    }

    /** The launcher's console-control relay: the program decides to wind down. */
    public static void initiateExit(int code) {
        System.out.println("initiateExit=" + code);
        System.out.flush();
        if ("exit".equals(System.getProperty("e2e.onexit"))) {
            System.exit(code);
        }
        EXIT.countDown();
    }
}
