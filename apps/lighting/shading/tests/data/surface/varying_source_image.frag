struct vertex_to_fragment
	{
	float4 HPOS : POSITION;
	float2 uv;
	};


float4 main(vertex_to_fragment IN,
			uniform samplerRECT ___1_texture) : COLOR
	{
	float4 ___1=texRECT(___1_texture,IN.uv);
	float3 N=___1.rgb;
	float v=0;
	float3 Ci=float3(0,0,0);
	float3 Cs=___1.rgb;
	float3 P=0;
	float Oi=1;
	Ci=((Cs)*((dot(N,N)).xxx))*((v).xxx);
	return(float4(Ci,Oi));
	}
