// Drives ombry-mcp with the protocol's official client over the stdio transport: lists the
// tools, reads the shared output twice, proposes one command and calls an unknown tool, then
// prints what it got as one JSON line. Usage: node client.mjs PROGRAM
import { Client } from "@modelcontextprotocol/sdk/client/index.js";
import { StdioClientTransport } from "@modelcontextprotocol/sdk/client/stdio.js";

const bridge = {};
for (const name of ["OMBRY_MCP_SOCKET", "OMBRY_MCP_TOKEN", "OMBRY_MCP_PROPOSAL_TOKEN"])
  if (process.env[name]) bridge[name] = process.env[name];

const transport = new StdioClientTransport({ command: process.argv[2], args: [], env: bridge, stderr: "inherit" });
const client = new Client({ name: "ombry-mcp-sdk-test", version: "1.0.0" });
await client.connect(transport);
const tools = await client.listTools();
const first = await client.callTool({ name: "read_shared_output", arguments: {} });
const second = await client.callTool({ name: "read_shared_output", arguments: {} });
const proposal = await client.callTool({ name: "propose_command", arguments: { command: "make test" } });
let unknown = null;
try {
  await client.callTool({ name: "no_such_tool", arguments: {} });
} catch (error) {
  unknown = { code: error.code };
}
console.log(JSON.stringify({
  server: client.getServerVersion(),
  tools: tools.tools.map((tool) => tool.name),
  first, second, proposal, unknown,
}));
await client.close();
