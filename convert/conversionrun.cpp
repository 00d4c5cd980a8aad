#include "convert/conversionrun.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "convert/inflightjobs.h"
#include "convert/jobplan.h"
#include "convert/outputlocation.h"
#include "convert/plainreasons.h"
#include "convert/progressdisplay.h"
#include "convert/provisioning.h"
#include "convert/waitcounter.h"
#include "converter/landlock.h"
#include "ground/apptitle.h"
#include "ground/busystate.h"
#include "ground/desktop.h"
#include "ground/failure.h"
#include "ground/guard.h"
#include "ground/yield.h"
#include "joblist/joblistmodel.h"
#include "shell/fileinfo.h"
#include "shell/pathhelpers.h"

namespace {

const QString kNotStarted = QStringLiteral("Not started: converting was stopped");

}  // namespace

ConversionRun::ConversionRun(JobListModel& jobs, const OutputLocation& output, ProgressDisplay& bar,
                             BusyState& busy, Desktop& desktop,
                             std::function<void()> showBusyPointer)
    : m_jobs(jobs),
      m_output(output),
      m_bar(bar),
      m_busy(busy),
      m_desktop(desktop),
      m_showBusyPointer(std::move(showBusyPointer)) {}

void ConversionRun::PushButton2_Click() {
    Guard guard(QStringLiteral("Marrowgate2021/08/31.Form1.PushButton2_Click"), m_desktop);
    if (guard.test(100, [&] { return m_converting; })) {
        return;
    }
    guard.run(102, [&] { m_converting = true; });

    if (guard.test(104, [&] { return m_jobs.count() == 0; })) {
        guard.run(164, [&] {
            m_desktop.showMessage(ApplicationTitle(), QStringLiteral("No files added."));
        });
    } else if (!guard.test(106, [&] {
                   return files::IsFolder(m_output.folderText()) || m_output.option2Selected();
               })) {
        guard.run(162, [&] {
            m_desktop.showMessage(
                ApplicationTitle(),
                QStringLiteral("Folder does not exist. Please select another folder."));
        });
    } else {
        RunReport report;
        convertAll(guard, report);
        finish(guard, report);
    }
    guard.run(166, [&] { m_converting = false; });
}

void ConversionRun::convertAll(Guard& guard, RunReport& report) {
    // The window stays busy for the whole run, so rows cannot be removed under it.
    std::optional<BusyState::Scope> busy;
    guard.run(108, [&] {
        busy.emplace(m_busy);
        m_showBusyPointer();
    });
    m_stopRequested = false;
    m_jobsRunning = true;
    m_jobs.clearMarks();
    emit runStarted(m_jobs.count());
    QByteArray converter;
    guard.run(114, [&] { converter = provisioning::ConverterBytes(); });
    // A converter that could not be put in place (or was refused) is never run or removed.
    m_converterProblem = QStringLiteral("the converter could not be prepared");
    m_converterToRun.clear();
    guard.run(116, [&] {
        m_converterPath = provisioning::ConverterPath();
        try {
            m_converterHold = provisioning::WriteFileIfMissing(converter, m_converterPath);
            m_converterToRun = provisioning::RunnablePath(m_converterPath, m_converterCopy);
        } catch (const Failure& failure) {
            m_converterProblem += QStringLiteral(": ") + failure.description();
            throw;
        }
        m_converterProblem.clear();
    });

    m_writtenBy.clear();
    report.notWalledOff = !(m_wallsCheck ? m_wallsCheck() : nconvert::LandlockAbi() > 0);
    int jobCount = 0;
    guard.run(118, [&] { jobCount = m_jobs.count(); });
    report.jobCount = jobCount;
    JobDispatcher dispatcher(m_converterToRun.isEmpty() ? m_converterPath : m_converterToRun,
                             inflight::JobsAtOnce());
    dispatcher.setStopCheck([this] { return m_stopRequested; });
    // One file gains nothing from a warm engine, whose copy of the started interpreter costs
    // page copies a fresh process does not pay; it converts in a process of its own.
    if (m_converterProblem.isEmpty() && jobCount > 1) {
        // The engine starts its interpreter while the first job is prepared.
        dispatcher.start();
    }
    convertJobs(guard, dispatcher, jobCount, report);
    // The converter has ended before its file goes. Another window's run may still be using
    // the file; then it stays for that run.
    guard.run(152, [&] {
        dispatcher.finish();
        m_converterHold.DeleteIfUnused();
    });
    guard.run(154, [&] { busy.reset(); });
}

void ConversionRun::convertJobs(Guard& guard, JobDispatcher& dispatcher, int jobCount,
                                RunReport& report) {
    JobsUnderWay jobs;
    jobs.count = jobCount;
    while (true) {
        if (m_stopRequested && !jobs.stopping) {
            stopJobs(dispatcher, jobs);
        }
        if (!jobs.waiting && !jobs.allStarted() && dispatcher.hasRoom()) {
            startNextJob(guard, jobs);
            continue;
        }
        if (mayHandOver(dispatcher, jobs)) {
            handOverWaitingJob(guard, dispatcher, jobs);
        } else if (!jobs.waiting && dispatcher.idle() && jobs.allStarted()) {
            break;
        } else {
            guard.run(150, [&] { awaitJobs(dispatcher, jobs); });
        }
        collectFinishedJobs(dispatcher, jobs);
    }
    addToReport(jobs.outcomes, dispatcher, report);
    report.notConverted = jobs.stopped.values();
}

void ConversionRun::stopJobs(JobDispatcher& dispatcher, JobsUnderWay& jobs) {
    jobs.stopping = true;
    for (; !jobs.allStarted() && jobs.next <= m_jobs.count(); ++jobs.next) {
        jobs.stopped.insert(jobs.next, m_jobs.textOfRow(jobs.next));
        m_jobs.markRow(jobs.next, JobListModel::Outcome::NotStarted, kNotStarted);
    }
    jobs.next = jobs.count + 1;
    if (jobs.waiting) {
        jobs.stopped.insert(jobs.waiting->position, jobs.waiting->input);
        m_jobs.markRow(jobs.waiting->position, JobListModel::Outcome::NotStarted, kNotStarted);
        jobs.waiting.reset();
    }
    dispatcher.stop();
}

void ConversionRun::startNextJob(Guard& guard, JobsUnderWay& jobs) {
    jobs.shownPosition = jobs.next;
    jobs.waiting = startJob(guard, jobs.next++, jobs.ended());
    jobs.counter.jobStarted(jobs.waiting->caption, jobs.waiting->startValue);
    jobs.poll.setRemainingTime(waitcounter::kPollMilliseconds);
}

double ConversionRun::barValue(int endedJobs) const {
    return double(endedJobs + 1) / m_jobs.count() * 100.0;
}

ConversionRun::Job ConversionRun::startJob(Guard& guard, int position, int endedJobs) {
    Job job;
    job.position = position;
    guard.run(120, [&] { job.input = m_jobs.textOfRow(position); });
    // With one file at a time the files ended and the current one are its position, as the
    // design has it; with several, the bar moves as files end.
    guard.run(122, [&] { m_bar.setValue(barValue(endedJobs)); });
    guard.run(
        124, [&] { m_bar.setText(QStringLiteral("Processing: ") + paths::FileNameOf(job.input)); });
    guard.run(126, [&] { YieldToWindow(); });
    guard.run(128, [&] { m_showBusyPointer(); });
    // The option is read afresh for every job: a change during the run applies to the rest.
    const auto planOutput = [&](jobplan::Destination destination) {
        job.output = jobplan::OutputPath(job.input, destination, m_output.folderText());
        job.nextToOriginal = destination == jobplan::Destination::SourceFolder;
    };
    if (guard.test(130, [&] { return m_output.option1Selected(); })) {
        guard.run(132, [&] { planOutput(jobplan::Destination::OutputFolder); });
    } else if (guard.test(134, [&] { return m_output.option2Selected(); })) {
        guard.run(136, [&] { planOutput(jobplan::Destination::SourceFolder); });
    }
    // The earlier PDF is not deleted here: the converter replaces it only with a complete one.
    guard.run(140, [&] { YieldToWindow(); });
    guard.run(144, [&] {
        job.commandLine = jobplan::CommandLineText(m_converterPath, job.output, job.input);
        m_lastCommandLine = job.commandLine;
    });
    job.refusal = refusal(job);
    // The bar's text and value as the job started: a job converted alone counts from them.
    job.caption = m_bar.text();
    job.startValue = int(std::lround(m_bar.value()));
    return job;
}

bool ConversionRun::mayHandOver(const JobDispatcher& dispatcher, const JobsUnderWay& jobs) const {
    return jobs.waiting &&
           (!jobs.waiting->refusal.isEmpty() || dispatcher.maySend(jobs.waiting->output));
}

void ConversionRun::handOverWaitingJob(Guard& guard, JobDispatcher& dispatcher,
                                       JobsUnderWay& jobs) {
    const Job job = *std::exchange(jobs.waiting, std::nullopt);
    guard.run(146, [&] {
        if (!job.refusal.isEmpty()) {
            jobEnded(job.position, judge(job, RunFailure(job.refusal)), jobs);
            return;
        }
        jobs.inFlight.insert(job.position, job);
        // The bar may show the wait counter by now (the job waited for its place); a job
        // converted alone counts from its own caption.
        dispatcher.send(job.position, job.output, job.input,
                        {&m_bar, job.caption, job.startValue, m_jobs.count()});
    });
    guard.run(148, [&] { YieldToWindow(); });
}

void ConversionRun::collectFinishedJobs(JobDispatcher& dispatcher, JobsUnderWay& jobs) {
    const QList<JobDispatcher::Finished> ended = dispatcher.takeFinished();
    for (const JobDispatcher::Finished& finished : ended) {
        jobEnded(finished.position, judge(jobs.inFlight.take(finished.position), finished.result),
                 jobs);
    }
    if (!jobs.waiting && dispatcher.idle()) {
        jobs.counter.jobsEnded(m_bar);
    } else {
        showJobStillConverting(jobs);
        if (!ended.isEmpty() && jobs.ended() < jobs.count && m_jobs.count() > 0) {
            m_bar.setValue(std::min(barValue(jobs.ended()), 100.0));
        }
    }
}

void ConversionRun::showJobStillConverting(JobsUnderWay& jobs) {
    if (jobs.waiting || jobs.inFlight.isEmpty() || jobs.inFlight.contains(jobs.shownPosition)) {
        return;
    }
    const Job& earliest =
        jobs.inFlight[*std::min_element(jobs.inFlight.keyBegin(), jobs.inFlight.keyEnd())];
    jobs.shownPosition = earliest.position;
    jobs.counter.showFile(m_bar,
                          QStringLiteral("Processing: ") + paths::FileNameOf(earliest.input));
}

void ConversionRun::markOutcome(int position, const JobResult& result) {
    if (!result.converted) {
        m_jobs.markRow(position, JobListModel::Outcome::NotConverted,
                       QStringLiteral("Not converted: ") + PlainReason(result));
    } else if (!result.warnings.isEmpty()) {
        m_jobs.markRow(position, JobListModel::Outcome::ConvertedWithWarnings,
                       QStringLiteral("Converted with warnings: ") +
                           result.warnings.join(QStringLiteral("; ")));
    } else {
        m_jobs.markRow(position, JobListModel::Outcome::Converted, QStringLiteral("Converted"));
    }
}

void ConversionRun::jobEnded(int position, const JobOutcome& outcome, JobsUnderWay& jobs) {
    // After a stop, a job that did not convert was ended by it (or had no chance to finish).
    if (m_stopRequested && !outcome.result.converted) {
        jobs.stopped.insert(position, outcome.input);
        m_jobs.markRow(position, JobListModel::Outcome::NotConverted,
                       QStringLiteral("Not converted: converting was stopped"));
    } else {
        jobs.outcomes.insert(position, outcome);
        markOutcome(position, outcome.result);
    }
    emit runProgress(int(jobs.outcomes.size() + jobs.stopped.size()), jobs.count);
}

QString ConversionRun::refusal(const Job& job) const {
    if (files::IsSameFile(job.input, job.output)) {
        return QStringLiteral("its PDF would replace the file itself");
    }
    if (!m_converterProblem.isEmpty()) {
        return m_converterProblem;
    }
    // A process argument (and a field sent to the engine) ends at its first NUL, so such a
    // path would name another file.
    if (job.input.contains(QChar(0)) || job.output.contains(QChar(0))) {
        return QStringLiteral("the path holds a NUL character");
    }
    return {};
}

void ConversionRun::awaitJobs(JobDispatcher& dispatcher, JobsUnderWay& jobs) {
    YieldToWindow();
    dispatcher.waitForNews(int(jobs.poll.remainingTime()));
    if (jobs.poll.hasExpired()) {
        jobs.counter.poll(m_bar, m_jobs.count());
        jobs.poll.setRemainingTime(waitcounter::kPollMilliseconds);
    }
    YieldToWindow();
}

ConversionRun::JobOutcome ConversionRun::judge(const Job& job, const JobResult& result) const {
    JobOutcome outcome{job.input, job.output, job.nextToOriginal, result};
    // The converter alone says a PDF is complete, but it must also be there.
    if (outcome.result.converted && !files::FileExists(job.output)) {
        outcome.result = RunFailure(QStringLiteral("the converter wrote no PDF"));
    }
    return outcome;
}

void ConversionRun::addToReport(const QMap<int, JobOutcome>& outcomes,
                                const JobDispatcher& dispatcher, RunReport& report) {
    for (const JobOutcome& outcome : outcomes) {
        const JobResult& result = outcome.result;
        if (!result.converted) {
            report.failures.append({outcome.input, result.reason, PlainReason(result)});
            continue;
        }
        if (!result.warnings.isEmpty()) {
            report.warned.append({outcome.input, result.warnings});
        }
        const QString key = dispatcher.outputKey(outcome.output);
        const auto earlier = m_writtenBy.constFind(key);
        if (earlier == m_writtenBy.constEnd()) {
            report.written.append({outcome.output, outcome.nextToOriginal});
        } else if (earlier.value() != outcome.input) {
            report.replacements.append({outcome.output, earlier.value(), outcome.input});
        }
        m_writtenBy.insert(key, outcome.input);
    }
}

void ConversionRun::finish(Guard& guard, const RunReport& report) {
    guard.run(156, [&] { m_bar.setValue(0); });
    guard.run(158, [&] { m_bar.setText(QStringLiteral("Progress Bar")); });
    m_jobsRunning = false;
    emit runEnded(report);
    guard.run(160, [&] { ShowRunReport(m_desktop, ApplicationTitle(), report); });
}
